/*
 * libvoxa: decides every 0.512 s whether the last ~2 s of a mono stream are
 * speech.
 *
 * Usage:
 *   size_t size = voxa_query_mem_size(48000, 19200);
 *   void *mem = calloc(1, size);            // owned by the caller
 *   if (voxa_init(mem, size, 48000, 19200) < 0) ...;
 *   for each frame: int d = voxa_process(mem, samples, count);  // count <= 19200
 *   free(mem);
 *
 * voxa_process returns the latest decision: -1 none yet (the first 2.048 s),
 * 0 other content, 1 speech. Samples are float32 at full scale +-1.0.
 *
 * The library never allocates and keeps no global mutable state; every
 * instance lives entirely inside the caller's block, which must not move
 * between voxa_init and the last voxa_process. voxa_process uses about 50 KB
 * of stack for its work areas. Different instances may run
 * on different threads at once; one instance must not be shared between
 * threads without external locking.
 */
#ifndef VOXA_H
#define VOXA_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(VOXA_BUILDING)
#    define VOXA_API __declspec(dllexport)
#  else
#    define VOXA_API
#  endif
#elif defined(__GNUC__)
#  define VOXA_API __attribute__((visibility("default")))
#else
#  define VOXA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes of instance memory for this input rate and largest frame size.
 * Answers for any rate; an unsupported rate simply cannot be initialised. */
VOXA_API size_t voxa_query_mem_size(uint32_t sample_rate, uint32_t frame_size);

/* Lays out and initialises an instance in mem (at least the queried size,
 * 4-byte aligned; malloc'd memory qualifies). Returns 0 when ready, -1 when
 * the sample rate is not 32000, 44100 or 48000 Hz, or when mem is null,
 * misaligned or smaller than voxa_query_mem_size(sample_rate, frame_size).
 * Calling it again on a used block starts the instance afresh. */
VOXA_API int voxa_init(void *mem, size_t mem_size, uint32_t sample_rate, uint32_t frame_size);

/* Feeds count samples (normally at most the frame_size given to voxa_init;
 * larger counts are taken in pieces). Returns -1 (no decision yet), 0 (other)
 * or 1 (speech). */
VOXA_API int voxa_process(void *mem, const float *samples, uint32_t count);

#ifdef __cplusplus
}
#endif

#endif /* VOXA_H */
