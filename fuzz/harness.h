/*
 *  The fuzz targets' side of R: an embedded R started once per process, and
 *  a reader that turns the fuzzer's bytes into the arguments of one call.
 *
 *  Every input is one self-contained case: it reseeds R's generator from its
 *  own bytes, so a crash or a hang found in a run repeats when that one input
 *  is run alone.
 */
#ifndef MONOFIT_FUZZ_HARNESS_H
#define MONOFIT_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <vector>

/* Reads the input front to back; past its end every value is 0. */
struct Input {
  const uint8_t *data;
  size_t size;
  size_t pos;
};

Input input_of(const uint8_t *data, size_t size);

/* One byte spread over lo..hi. */
int input_count(Input *in, int lo, int hi);

/* A real: one tag byte picks a value that edges like to sit on (zeros,
 * infinities, NaN, the ends of the double range, squares that overflow), a
 * small multiple of 1/8, or the next 8 bytes as raw bits, so that every
 * double, subnormals and NaN payloads included, can be reached. */
double input_real(Input *in);

typedef std::vector<double> Reals;

/* count reals, each read as by input_real, in an exact heap block. */
Reals input_reals(Input *in, int count);

/* Starts one call into the library: reseeds R's generator with a seed read
 * from the input, loads the generator state (GetRNGstate) and returns the
 * R_alloc watermark (vmaxget). */
const void *r_begin(Input *in);

/* Ends it: saves the generator state (PutRNGstate) and releases every
 * R_alloc block made since r_begin (vmaxset), so memory does not grow over
 * millions of inputs. */
void r_end(const void *vmax);

/* Aborts with the message when ok is false; libFuzzer keeps the input. */
void expect(bool ok, const char *what);

/* Bitwise equality of n reals (NaN payloads and signed zeros included). */
bool same_bits(const double *a, const double *b, std::ptrdiff_t n);

#endif
