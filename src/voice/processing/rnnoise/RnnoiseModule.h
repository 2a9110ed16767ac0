/* The RNNoise WebAssembly module, translated to C, behind a handle that owns one module instance
 * and one denoise state. Every call into the module runs under the wasm runtime's trap guard, so
 * a trap comes back as an error text instead of ending the process. The runtime keeps its trap
 * target and call depth in globals: callers keep calls from different threads apart. */
#ifndef PARLINO_RNNOISE_MODULE_H
#define PARLINO_RNNOISE_MODULE_H

#ifdef __cplusplus
extern "C" {
#endif

enum { PARLINO_RNNOISE_FRAME_SIZE = 480 };

typedef struct ParlinoRnnoise ParlinoRnnoise;

/* A new instance with its denoise state, or NULL with *error set to a static text. */
ParlinoRnnoise* parlino_rnnoise_open(const char** error);

/* Denoises 480 samples in 16-bit sample scale in place and stores the voice-activity probability.
 * Returns 0, or -1 with *error set and the samples left as they were. */
int parlino_rnnoise_process(ParlinoRnnoise* rnnoise, float* samples, float* voiceProbability,
                            const char** error);

/* Releases everything; returns NULL, or the text of a trap while releasing the state. */
const char* parlino_rnnoise_close(ParlinoRnnoise* rnnoise);

#ifdef __cplusplus
}
#endif

#endif
