#pragma once
int power_off_handler();
