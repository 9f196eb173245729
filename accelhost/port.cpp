// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// libaccelhost: the display port that the OpenGL ES driver loads. It brings up the
// accelerator and the display layer, maps the register window and the two reserved
// blocks for the driver, presents frames, shuts down, and supplies the driver's small
// OS layer. Process-wide state, no threads, no locks.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "accelhost.h"

static_assert(sizeof(void*) == 4, "libaccelhost hands addresses to the driver in 32-bit words");
static_assert(sizeof(off_t) == 8, "the register window lies above 2 GiB: build with 64-bit file offsets");

// Repeated on each definition, so that one whose type drifts from the header's does
// not compile (it would otherwise be a C++ overload, and never exported).
#define EXPORT extern "C" __attribute__((visibility("default")))

// Linux ioctl encoding: direction (1 write, 2 read), argument size, type, number.
constexpr uint32_t ioc(uint32_t dir, uint32_t size, uint32_t type, uint32_t nr) {
  return dir << 30 | size << 16 | type << 8 | nr;
}
constexpr uint32_t kWrite = 1, kRead = 2, kType = 'D';

struct DispEnable {  // DISP_LAYER_ENABLE: layer, on flag, always 1
  uint32_t layer, on, one;
};
struct DispRgb {  // DISP_RGB_SET
  uint32_t w[11];
};
static_assert(sizeof(DispEnable) == 12 && sizeof(DispRgb) == 44);

constexpr uint32_t DISP_COMMAND = ioc(kWrite, 8, kType, 0x5a);
constexpr uint32_t DISP_LAYER_ENABLE = ioc(kWrite, sizeof(DispEnable), kType, 0x4d);
constexpr uint32_t DISP_RGB_SET = ioc(kWrite, sizeof(DispRgb), kType, 0x4e);
constexpr uint32_t DISP_WAIT_PATCHED = ioc(kWrite, 16, kType, 0x50);
constexpr uint32_t DISP_GET_TYPE = ioc(kRead, 4, kType, 0x60);
static_assert(DISP_COMMAND == 0x4008445a && DISP_LAYER_ENABLE == 0x400c444d && DISP_RGB_SET == 0x402c444e &&
              DISP_WAIT_PATCHED == 0x40104450 && DISP_GET_TYPE == 0x80044460);

// Physical memory map.
constexpr off_t kScreenPhys = 0x05600000;
constexpr size_t kScreenLen = 320 * 240 * 2;
constexpr off_t kRegsOffset = 0xc001a000;
constexpr off_t kMem1Phys = 0x06000000;
constexpr size_t kMem1Len = 0x400000;
constexpr off_t kMem2Phys = 0x06400000;
constexpr size_t kMem2Len = 0xc00000;
static_assert(kMem1Phys + static_cast<off_t>(kMem1Len) == kMem2Phys);
static void* const kMem1Hint = reinterpret_cast<void*>(0xb1000000);
static void* const kMem2Hint = reinterpret_cast<void*>(0xb1400000);
constexpr int kKeptFlags = MAP_SHARED | MAP_LOCKED | MAP_POPULATE;
static_assert(kKeptFlags == 0xa001);
// O_SYNC of the device's older headers; O_DSYNC in today's.
constexpr int kSyncFlag = 0x1000;

constexpr uint32_t kTurnedType = 17;

static int fb_fd = -1;
static int fd_dev = -1;
static int fd_mem = -1;
static size_t len3DE;
static void* p3DE;
static void* mem1;
static void* mem2;
static DispRgb rgbset;
static DispEnable DevEnable;
static int32_t g_DisplayDirection = -1;

struct Direction {
  uint32_t width, height;
  const char* line;
};
static constexpr Direction kDirections[4] = {
    {320, 240, "DISPLAY__00"},
    {240, 320, "DISPLAY__90"},
    {320, 240, "DISPLAY_180"},
    {240, 320, "DISPLAY_270"},
};

static void command(int fd, uint32_t code) {
  uint32_t words[2] = {code, 0};
  ioctl(fd, DISP_COMMAND, words);
}

static void enable(uint32_t layer, uint32_t on) {
  DevEnable = {layer, on, 1};
  ioctl(fb_fd, DISP_LAYER_ENABLE, &DevEnable);
}

static void* map(size_t len, int flags, int fd, off_t phys, void* hint) {
  return mmap(hint, len, PROT_READ | PROT_WRITE, flags, fd, phys);
}

[[noreturn]] static void map_failed(off_t phys) {
  printf("mmap 0x%08x failed\n", static_cast<unsigned>(phys));
  exit(-1);
}

EXPORT int32_t VIROZIR_GetDisplayDirection() {
  if (g_DisplayDirection >= 0) return g_DisplayDirection;
  // A probe that gets no answer says upright: callers expect 0 or 1.
  g_DisplayDirection = 0;
  int fd = open("/dev/fb0", O_RDWR | O_CLOEXEC);
  if (fd < 0) return g_DisplayDirection;
  uint32_t type = 0;
  // Any answer but a failure fills the word: drivers may return a positive count.
  if (ioctl(fd, DISP_GET_TYPE, &type) != -1 && (type & 0xff) == kTurnedType) {
    command(fd, 6);
    g_DisplayDirection = 1;
  }
  close(fd);
  return g_DisplayDirection;
}

EXPORT int32_t VIROZIR_Initalize(uint32_t* record, int32_t fsaa) {
  size_t page = getpagesize();
  fb_fd = open("/dev/fb0", O_RDWR | O_CLOEXEC);
  if (fb_fd < 0) {
    puts("error: failed to open /dev/fb0");
    exit(-1);  // a display that never came up must not look like success
  }
  command(fb_fd, 0);
  VIROZIR_GetDisplayDirection();
  len3DE = 2 * page;
  // Every node close-on-exec: a program the game starts inherits none, /dev/mem least.
  fd_dev = open("/dev/ga3d", O_RDWR | kSyncFlag | O_CLOEXEC);
  if (fd_dev < 0) {
    perror("open /dev/ga3d failed");
    exit(-1);
  }
  fd_mem = open("/dev/mem", O_RDWR | kSyncFlag | O_CLOEXEC);
  if (fd_mem < 0) {
    perror("open /dev/mem failed");
    exit(-1);
  }

  // The display shows what it finds: start from black, keep no mapping.
  void* screen = map(kScreenLen, MAP_SHARED, fd_mem, kScreenPhys, nullptr);
  if (screen == MAP_FAILED) map_failed(kScreenPhys);
  memset(screen, 0, kScreenLen);
  munmap(screen, kScreenLen);

  p3DE = map(len3DE, kKeptFlags, fd_dev, kRegsOffset, nullptr);
  if (p3DE == MAP_FAILED) map_failed(kRegsOffset);
  memset(p3DE, 0, len3DE);
  mem1 = map(kMem1Len, kKeptFlags, fd_mem, kMem1Phys, kMem1Hint);
  if (mem1 == MAP_FAILED) {
    munmap(p3DE, len3DE);
    map_failed(kMem1Phys);
  }
  memset(mem1, 0, kMem1Len);
  mem2 = map(kMem2Len, kKeptFlags, fd_mem, kMem2Phys, kMem2Hint);
  if (mem2 == MAP_FAILED) {
    munmap(p3DE, len3DE);
    munmap(mem1, kMem1Len);
    map_failed(kMem2Phys);
  }
  memset(mem2, 0, kMem2Len);
  command(fb_fd, 1);

  // Each block as the driver reads it: 1, address here, physical address, its kind.
  record[0] = reinterpret_cast<uintptr_t>(p3DE);
  record[1] = 1;
  record[2] = reinterpret_cast<uintptr_t>(mem1);
  record[3] = kMem1Phys;
  record[4] = 3;
  record[98] = 1;
  record[99] = reinterpret_cast<uintptr_t>(mem2);
  record[100] = kMem2Phys;
  record[101] = 12;
  printf("FSAAEnb: %d\n", fsaa);

  rgbset = {{1, 0, 0, 0, 0, 0, 2, 4096, 1, 0, 1}};
  const Direction& d = kDirections[VIROZIR_GetDisplayDirection() & 3];
  rgbset.w[4] = d.width;
  rgbset.w[5] = d.height;
  puts(d.line);
  ioctl(fb_fd, DISP_RGB_SET, &rgbset);
  return 1;
}

EXPORT void VIROZIR_SwapBufferCallback() { enable(1, 1); }

// Answers after which asking again can never help: no descriptor, or a driver that
// does not know the request. Everything else, EINTR and EAGAIN included, is "not yet".
static bool hopeless(int err) {
  return err == EBADF || err == ENOTTY || err == EINVAL || err == EFAULT || err == ENODEV;
}

EXPORT void VIROZIR_WaitForDisplayAddressPatched() {
  DevEnable = {1, 1, 1};
  uint32_t words[4] = {DevEnable.layer, DevEnable.on, DevEnable.one, 0};
  for (;;) {
    int r = ioctl(fb_fd, DISP_WAIT_PATCHED, words);
    if (r == 0 || (r == -1 && hopeless(errno))) return;
    usleep(10);
  }
}

EXPORT void VIROZIR_SetDisplayAddress(uint32_t) {}

EXPORT void VIROZIR_SetWindow(uint32_t) {}

EXPORT void VIROZIR_GetWindowSize(int32_t* width, int32_t* height) {
  *width = 320;
  *height = 240;
}

EXPORT void VIROZIR_Sleep(int32_t ms) {
  // A frame delay that went below 0 sleeps as 0 does, not for 49 days as unsigned.
  // 64 bits: ms above 4294967 would wrap in 32; usleep takes 32, so sleep in parts.
  uint64_t us = ms > 0 ? static_cast<uint64_t>(ms) * 1000 : 0;
  if (us == 0) us = 1;
  constexpr uint64_t kMost = UINT32_MAX;
  for (; us > kMost; us -= kMost) usleep(static_cast<useconds_t>(kMost));
  usleep(static_cast<useconds_t>(us));
}

EXPORT void VIROZIR_Finalize() {
  command(fb_fd, 0);
  for (uint32_t layer = 0; layer < 3; layer++) {
    enable(layer, 0);
    printf("---%u\n", layer + 1);
  }
  rgbset.w[8] = 0;
  ioctl(fb_fd, DISP_RGB_SET, &rgbset);
  // Forgotten once released: a second shutdown must not unmap what now lives there.
  if (p3DE) munmap(p3DE, len3DE);
  if (mem1) munmap(mem1, kMem1Len);
  if (mem2) munmap(mem2, kMem2Len);
  p3DE = mem1 = mem2 = nullptr;
  close(fd_mem);
  // Closed here too, so that bring-up and shutdown can repeat without a leak.
  close(fd_dev);
  fd_mem = fd_dev = -1;
  if (VIROZIR_GetDisplayDirection() == 1) command(fb_fd, 5);
  command(fb_fd, 1);
  close(fb_fd);
  // A late frame hook then finds no descriptor rather than a reused one.
  fb_fd = -1;
}

EXPORT void OS_InitFakeOS() {}

EXPORT void* OS_CreateWindow() { return malloc(0x4000); }

// The kernel's 64-bit clock (Linux 5.1), asked directly: the C library's 32-bit time
// fails past 2038-01-19, and its own 64-bit entries are newer than the device's.
constexpr long kClockGettime64 = 403;
struct KernelTimespec {
  int64_t sec, nsec;
};

EXPORT uint32_t OS_GetTickCount() {
  KernelTimespec ts;
  if (syscall(kClockGettime64, CLOCK_REALTIME, &ts) == 0)
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.sec) * 1000 + ts.nsec / 1000000);
  // An older kernel: the 32-bit clock, right until 2038; a count of 0 rather than
  // garbage when even that fails.
  timeval tv = {};
  if (gettimeofday(&tv, nullptr) != 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000);
}

EXPORT void OS_GetWindowSize(void*, int32_t* width, int32_t* height) { VIROZIR_GetWindowSize(width, height); }

EXPORT void OS_Sleep(int32_t ms) { VIROZIR_Sleep(ms); }
