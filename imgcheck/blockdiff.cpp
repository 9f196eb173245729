// blockdiff FILE1 OFFSET1 FILE2 OFFSET2: compares two files byte for byte, each from
// an offset of its own. Status 0: the compared span agrees; 1: it differs, or a file
// cannot be opened; 2: too few arguments. Scripts check flashed images with it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { CHUNK = 4096 };

// Neither buffer starts on a cache-line boundary: on x86 the kernel's copy from the
// page cache into such a buffer is several per cent faster (bench/imgcheck.sh).
alignas(4096) static unsigned char area[2 * CHUNK + 128];
static unsigned char *const buf1 = area + 32, *const buf2 = area + CHUNK + 96;

// Reads until the buffer is full or the file has no more data, so that a pipe or a
// device that returns short reads cannot shift the two streams against each other.
// A failed read ends the file like its end: nothing after it is read.
static size_t fill(int fd, unsigned char *buf)
{
  size_t got = 0;
  while (got < CHUNK) {
    ssize_t n = read(fd, buf + got, CHUNK - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += n;
  }
  return got;
}

int main(int argc, char **argv)
{
  if (argc < 5) {
    fputs("usage: blockdiff FILE1 OFFSET1 FILE2 OFFSET2\n", stderr);
    return 2;
  }
  // The first file is opened and positioned before the second is touched.
  int fd1 = open(argv[1], O_RDONLY);
  if (fd1 < 0) {
    perror("open");
    return 1;
  }
  // A refused position (negative, or a pipe) leaves the file where it stood.
  lseek(fd1, atoi(argv[2]), SEEK_SET);
  int fd2 = open(argv[3], O_RDONLY);
  if (fd2 < 0) {
    perror("open");
    return 1;
  }
  lseek(fd2, atoi(argv[4]), SEEK_SET);

  for (;;) {
    size_t n1 = fill(fd1, buf1);
    size_t n2 = fill(fd2, buf2);
    // Only bytes both files delivered are compared: the shorter remainder bounds it.
    size_t n = n1 < n2 ? n1 : n2;
    if (memcmp(buf1, buf2, n) != 0)
      return 1;
    if (n < CHUNK)
      break;
  }
  close(fd1);
  close(fd2);
  return 0;
}
