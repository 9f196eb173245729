// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// glstub: stands in for the device's OpenGL ES driver, which is not here. It loads
// libaccelhost by its SONAME as that driver does, resolves the fourteen entries and
// calls them in the order its arguments give, printing what it got in a stable text
// form for tests to compare. Part of the simulated platform, not of the device.
// Without arguments it runs init frames=3 sleep=16 tick size ossize window window fini.
//
//   init[=FSAA]    fill a 128-word record with a marker, VIROZIR_Initalize, print it
//   swap | wait | fini         VIROZIR_SwapBufferCallback / ...AddressPatched / Finalize
//   frames=N       N rounds of swap and wait
//   cycle=N        N rounds of init (quiet), swap, wait, fini
//   direction      VIROZIR_GetDisplayDirection
//   size | ossize  VIROZIR_GetWindowSize / OS_GetWindowSize on a null handle
//   window         OS_CreateWindow, then OS_GetWindowSize on the new handle
//   sleep=MS | ossleep=MS      VIROZIR_Sleep / OS_Sleep
//   tick           OS_GetTickCount
//   fake | address=X | setwindow=X   OS_InitFakeOS / VIROZIR_SetDisplayAddress / ..SetWindow
//   occupy         take the addresses the library hints for its two blocks
//   held           whether what occupy took is still mapped
//   fds            the device nodes this process holds open
//   count          how many descriptors and mappings this process holds
//   hold=PATH      stay up, sleeping through the library, until PATH exists
#include <dirent.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string_view>

#include "accelhost.h"

namespace {

// The entries' types come from the library's own header, so the two cannot drift apart.
struct Entries {
  decltype(&VIROZIR_Initalize) Initalize;
  decltype(&VIROZIR_GetDisplayDirection) GetDisplayDirection;
  decltype(&VIROZIR_SwapBufferCallback) SwapBufferCallback;
  decltype(&VIROZIR_WaitForDisplayAddressPatched) WaitForDisplayAddressPatched;
  decltype(&VIROZIR_SetDisplayAddress) SetDisplayAddress;
  decltype(&VIROZIR_SetWindow) SetWindow;
  decltype(&VIROZIR_GetWindowSize) GetWindowSize;
  decltype(&VIROZIR_Sleep) Sleep;
  decltype(&VIROZIR_Finalize) Finalize;
  decltype(&OS_InitFakeOS) InitFakeOS;
  decltype(&OS_CreateWindow) CreateWindow;
  decltype(&OS_GetTickCount) GetTickCount;
  decltype(&OS_GetWindowSize) OsGetWindowSize;
  decltype(&OS_Sleep) OsSleep;
} lib;

constexpr uint32_t kHint1 = 0xb1000000, kHint2 = 0xb1400000;
constexpr size_t kRecordWords = 128;
constexpr int kWritten[] = {0, 1, 2, 3, 4, 98, 99, 100, 101};
constexpr uint32_t marker(size_t i) { return 0x5a5a0000u | static_cast<uint32_t>(i); }

void* windows[64];
int nwindows;

template <typename F>
void resolve(void* handle, F& slot, const char* name) {
  slot = reinterpret_cast<F>(dlsym(handle, name));
  if (!slot) {
    printf("missing %s\n", name);
    exit(2);
  }
}

void load() {
  void* h = dlopen("libaccelhost.so.0", RTLD_NOW);
  if (!h) {
    printf("dlopen: %s\n", dlerror());
    exit(2);
  }
  resolve(h, lib.Initalize, "VIROZIR_Initalize");
  resolve(h, lib.GetDisplayDirection, "VIROZIR_GetDisplayDirection");
  resolve(h, lib.SwapBufferCallback, "VIROZIR_SwapBufferCallback");
  resolve(h, lib.WaitForDisplayAddressPatched, "VIROZIR_WaitForDisplayAddressPatched");
  resolve(h, lib.SetDisplayAddress, "VIROZIR_SetDisplayAddress");
  resolve(h, lib.SetWindow, "VIROZIR_SetWindow");
  resolve(h, lib.GetWindowSize, "VIROZIR_GetWindowSize");
  resolve(h, lib.Sleep, "VIROZIR_Sleep");
  resolve(h, lib.Finalize, "VIROZIR_Finalize");
  resolve(h, lib.InitFakeOS, "OS_InitFakeOS");
  resolve(h, lib.CreateWindow, "OS_CreateWindow");
  resolve(h, lib.GetTickCount, "OS_GetTickCount");
  resolve(h, lib.OsGetWindowSize, "OS_GetWindowSize");
  resolve(h, lib.OsSleep, "OS_Sleep");
}

void init(int32_t fsaa, bool quiet) {
  uint32_t record[kRecordWords];
  for (size_t i = 0; i < kRecordWords; i++) record[i] = marker(i);
  int32_t r = lib.Initalize(record, fsaa);
  if (quiet) return;
  printf("init -> %d\n", r);
  printf("record");
  for (int i : kWritten) printf(" %d=0x%08x", i, record[i]);
  printf("\nrecord others:");
  bool kept = true;
  for (size_t i = 0; i < kRecordWords; i++) {
    bool written = false;
    for (int w : kWritten) written |= static_cast<size_t>(w) == i;
    if (!written && record[i] != marker(i)) {
      printf(" %zu", i);
      kept = false;
    }
  }
  printf(kept ? " kept\n" : " changed\n");
  printf("4 MB block %s, 12 MB block %s\n", record[2] == kHint1 ? "at its hint" : "elsewhere",
         record[99] == kHint2 ? "at its hint" : "elsewhere");
}

void print_size(const char* what, int32_t w, int32_t h) { printf("%s %d %d\n", what, w, h); }

void window() {
  void* w = lib.CreateWindow();
  bool fresh = w != nullptr;
  for (int i = 0; i < nwindows; i++) fresh &= windows[i] != w;
  if (w) memset(w, 0xee, 0x4000);  // the whole block must be ours to write
  if (nwindows < 64) windows[nwindows++] = w;
  int32_t width = -1, height = -1;
  lib.OsGetWindowSize(w, &width, &height);
  printf("window %d %s, size %d %d\n", nwindows, fresh ? "new" : "NOT NEW", width, height);
}

void occupy() {
  const struct {
    uint32_t at;
    size_t len;
  } hints[] = {{kHint1, 0x400000}, {kHint2, 0xc00000}};
  for (auto& h : hints) {
    void* want = reinterpret_cast<void*>(h.at);
    void* p = mmap(want, h.len, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    printf("occupy 0x%08x %s\n", h.at, p == want ? "taken" : "FAILED");
  }
}

// From the process's own map, as the emulator too keeps it.
bool mapped(uint32_t from, uint32_t to) {
  FILE* f = fopen("/proc/self/maps", "r");
  bool found = false;
  for (char line[512]; f && !found && fgets(line, sizeof line, f);) {
    unsigned long a = 0, b = 0;
    found = sscanf(line, "%lx-%lx", &a, &b) == 2 && a <= from && to <= b;
  }
  if (f) fclose(f);
  return found;
}

void held() {
  printf("0x%08x %s, 0x%08x %s\n", kHint1, mapped(kHint1, kHint1 + 0x400000) ? "held" : "LOST", kHint2,
         mapped(kHint2, kHint2 + 0xc00000) ? "held" : "LOST");
}

void fds() {
  printf("fds:");
  bool any = false;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = d ? readdir(d) : nullptr) {
    char link[300], path[64];
    snprintf(link, sizeof link, "/proc/self/fd/%s", e->d_name);
    ssize_t n = readlink(link, path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
    std::string_view p = path;
    if (p == "/dev/fb0" || p == "/dev/mem" || p == "/dev/ga3d") {
      printf(" %s", path);
      any = true;
    }
  }
  if (d) closedir(d);
  printf(any ? "\n" : " none\n");
}

void count() {
  int nfd = 0, nmap = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) nfd += e->d_name[0] != '.';
    closedir(d);
  }
  if (FILE* f = fopen("/proc/self/maps", "r")) {
    for (int c; (c = getc(f)) != EOF;) nmap += c == '\n';
    fclose(f);
  }
  printf("descriptors %d, mappings %d\n", nfd, nmap);
}

// "name=value" steps: the value, or fallback when there is none.
long long value(std::string_view arg, long long fallback) {
  size_t eq = arg.find('=');
  return eq == arg.npos ? fallback : strtoll(arg.data() + eq + 1, nullptr, 0);
}

bool step(const char* a) {
  std::string_view arg = a, name = arg.substr(0, arg.find('='));
  int32_t w = -1, h = -1;
  if (name == "init") init(static_cast<int32_t>(value(arg, 0)), false);
  else if (name == "swap") lib.SwapBufferCallback();
  else if (name == "wait") {
    lib.WaitForDisplayAddressPatched();
    puts("wait done");
  } else if (name == "fini") {
    lib.Finalize();
    puts("fini done");
  } else if (name == "frames") {
    for (long long i = value(arg, 1); i > 0; i--) {
      lib.SwapBufferCallback();
      lib.WaitForDisplayAddressPatched();
    }
  } else if (name == "cycle") {
    for (long long i = value(arg, 1); i > 0; i--) {
      init(0, true);
      lib.SwapBufferCallback();
      lib.WaitForDisplayAddressPatched();
      lib.Finalize();
    }
  } else if (name == "direction") printf("direction %d\n", lib.GetDisplayDirection());
  else if (name == "size") {
    lib.GetWindowSize(&w, &h);
    print_size("size", w, h);
  } else if (name == "ossize") {
    lib.OsGetWindowSize(nullptr, &w, &h);
    print_size("os size", w, h);
  } else if (name == "window") window();
  else if (name == "sleep") lib.Sleep(static_cast<int32_t>(value(arg, 0)));
  else if (name == "ossleep") lib.OsSleep(static_cast<int32_t>(value(arg, 0)));
  else if (name == "tick") printf("tick %u\n", lib.GetTickCount());
  else if (name == "fake") lib.InitFakeOS();
  else if (name == "address") lib.SetDisplayAddress(static_cast<uint32_t>(value(arg, 0)));
  else if (name == "setwindow") lib.SetWindow(static_cast<uint32_t>(value(arg, 0)));
  else if (name == "occupy") occupy();
  else if (name == "held") held();
  else if (name == "fds") fds();
  else if (name == "count") count();
  else if (name == "hold") {
    // A driver stays up while the device is in use; the demonstration ends it by file.
    const char* path = arg.size() > name.size() ? a + name.size() + 1 : "";
    printf("holding until %s\n", path);
    while (access(path, F_OK) != 0) lib.Sleep(20);
  } else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Line by line, so that output sent into the journal lands among the requests.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  load();
  // Without steps, what the driver does in a short life: a few frames, then out.
  static const char* const life[] = {"init",   "frames=3", "sleep=16", "tick", "size",
                                     "ossize", "window",   "window",   "fini"};
  const char* const* steps = argc > 1 ? argv + 1 : life;
  int nsteps = argc > 1 ? argc - 1 : static_cast<int>(sizeof life / sizeof *life);
  for (int i = 0; i < nsteps; i++)
    if (!step(steps[i])) {
      fprintf(stderr, "glstub: unknown step %s\n", steps[i]);
      return 2;
    }
  return 0;
}
