/* Expands SZDD files with libmspack, timing the whole run: the native
 * anchor of the expansion benchmark.
 *   mspack_expand OUTFOLDER FILE...
 * Prints "bytes seconds" of the expanded output. */
#include <mspack.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: mspack_expand OUTFOLDER FILE...\n");
    return 2;
  }
  struct msszdd_decompressor* d = mspack_create_szdd_decompressor(NULL);
  if (!d) return 2;
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  long long bytes = 0;
  char out[4096];
  for (int i = 2; i < argc; ++i) {
    const char* base = strrchr(argv[i], '/');
    base = base ? base + 1 : argv[i];
    snprintf(out, sizeof out, "%s/%d-%s", argv[1], i, base);
    struct msszddd_header* h = d->open(d, argv[i]);
    if (!h) {
      fprintf(stderr, "mspack_expand: cannot open %s\n", argv[i]);
      return 1;
    }
    if (d->extract(d, h, out) != MSPACK_ERR_OK) {
      fprintf(stderr, "mspack_expand: cannot expand %s\n", argv[i]);
      return 1;
    }
    bytes += h->length;
    d->close(d, h);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  mspack_destroy_szdd_decompressor(d);
  printf("%lld %.6f\n", bytes,
         (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9);
  return 0;
}
