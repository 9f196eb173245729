#pragma once
int gadget_handler();
