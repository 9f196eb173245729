/* SPDX-FileCopyrightText: 2026 The handheld-userland authors */
/* SPDX-License-Identifier: MIT */
/* libaccelhost: the display port that the device's OpenGL ES driver loads by its
 * SONAME, libaccelhost.so.0. These fourteen entries are all that leaves the library;
 * a driver, or a program that stands in for one, builds against this header. */
#ifndef ACCELHOST_H
#define ACCELHOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Display bring-up, frames and shutdown. RECORD is the driver's 128-word record. */
int32_t VIROZIR_Initalize(uint32_t* record, int32_t fsaa);
int32_t VIROZIR_GetDisplayDirection(void);
void VIROZIR_SwapBufferCallback(void);
void VIROZIR_WaitForDisplayAddressPatched(void);
void VIROZIR_SetDisplayAddress(uint32_t address);
void VIROZIR_SetWindow(uint32_t window);
void VIROZIR_GetWindowSize(int32_t* width, int32_t* height);
void VIROZIR_Sleep(int32_t ms);
void VIROZIR_Finalize(void);

/* The driver's OS layer. */
void OS_InitFakeOS(void);
void* OS_CreateWindow(void);
uint32_t OS_GetTickCount(void);
void OS_GetWindowSize(void* window, int32_t* width, int32_t* height);
void OS_Sleep(int32_t ms);

#ifdef __cplusplus
}
#endif

#endif
