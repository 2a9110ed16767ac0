/* Export mapping of @jitsi/rnnoise-wasm 0.2.1 (dist/rnnoise.wasm), taken from its signatures and
 * its name section and checked by cmake/Rnnoise.cmake before every translation:
 *   c  memory                                     linear memory
 *   d  () -> nil            __wasm_call_ctors     run once after instantiation
 *   e  (i32, i32) -> i32    rnnoise_init          (state, model); create already does it
 *   f  (i32) -> i32         rnnoise_create        (model, 0 = built-in) -> state
 *   g  (i32) -> i32         malloc                (bytes) -> pointer
 *   h  (i32) -> nil         rnnoise_destroy       (state)
 *   i  (i32) -> nil         free                  (pointer)
 *   j  (i32, i32, i32) -> f32  rnnoise_process_frame  (state, out, in) -> voice probability
 *   k  table                                      function table
 * f and g, h and i share signatures. The engine tests check the behaviour this file relies on:
 * the state from f denoises and reports voice probability, instances stay independent, and h and
 * i release state and frame without a trap.
 * Imports (module "a"):
 *   a  (i32) -> i32             emscripten_resize_heap  grow memory to the requested bytes
 *   b  (i32, i32, i32) -> nil   emscripten_memcpy_big   (dest, src, bytes) within memory */
#include "RnnoiseModule.h"

#include "rnnoise_wasm.h"
#include "wasm-rt-impl.h"

#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* The signatures above, held against the translated module: a changed export fails the build. */
#define EXPECT_SIGNATURE(export, type)                                                             \
    _Static_assert(__builtin_types_compatible_p(__typeof__(&export), type),                        \
                   #export " changed its signature")
EXPECT_SIGNATURE(Z_rnnoiseZ_d, void (*)(Z_rnnoise_instance_t*));
EXPECT_SIGNATURE(Z_rnnoiseZ_e, u32 (*)(Z_rnnoise_instance_t*, u32, u32));
EXPECT_SIGNATURE(Z_rnnoiseZ_f, u32 (*)(Z_rnnoise_instance_t*, u32));
EXPECT_SIGNATURE(Z_rnnoiseZ_g, u32 (*)(Z_rnnoise_instance_t*, u32));
EXPECT_SIGNATURE(Z_rnnoiseZ_h, void (*)(Z_rnnoise_instance_t*, u32));
EXPECT_SIGNATURE(Z_rnnoiseZ_i, void (*)(Z_rnnoise_instance_t*, u32));
EXPECT_SIGNATURE(Z_rnnoiseZ_j, f32 (*)(Z_rnnoise_instance_t*, u32, u32, u32));

#define PAGE_BYTES 65536u
#define FRAME_BYTES (PARLINO_RNNOISE_FRAME_SIZE * sizeof(float))

/* The import module "a": the host side of one instance. */
struct Z_a_instance_t
{
    Z_rnnoise_instance_t* module;
};

struct ParlinoRnnoise
{
    Z_rnnoise_instance_t module;
    struct Z_a_instance_t host;
    u32 state;
    u32 frame;
};

static pthread_once_t s_runtimeOnce = PTHREAD_ONCE_INIT;

static void initRuntime(void)
{
    wasm_rt_init();
    Z_rnnoise_init_module();
}

u32 Z_aZ_a(struct Z_a_instance_t* host, u32 requestedBytes)
{
    wasm_rt_memory_t* memory = &host->module->w2c_c;
    uint64_t pages = ((uint64_t)requestedBytes + PAGE_BYTES - 1) / PAGE_BYTES;
    if (pages <= memory->pages)
        return 1;
    if (pages > memory->max_pages)
        return 0;
    return wasm_rt_grow_memory(memory, (u32)(pages - memory->pages)) == (u32)-1 ? 0 : 1;
}

void Z_aZ_b(struct Z_a_instance_t* host, u32 dest, u32 src, u32 bytes)
{
    wasm_rt_memory_t* memory = &host->module->w2c_c;
    if ((uint64_t)dest + bytes > memory->size || (uint64_t)src + bytes > memory->size)
        wasm_rt_trap(WASM_RT_TRAP_OOB);
    memmove(memory->data + dest, memory->data + src, bytes);
}

/* Each guarded step is its own function: nothing but the heap object changes between the setjmp
 * and a trap's longjmp. */
static wasm_rt_trap_t instantiate(ParlinoRnnoise* self)
{
    wasm_rt_trap_t trap = (wasm_rt_trap_t)wasm_rt_impl_try();
    if (trap != WASM_RT_TRAP_NONE)
        return trap;
    Z_rnnoise_instantiate(&self->module, &self->host);
    return WASM_RT_TRAP_NONE;
}

static wasm_rt_trap_t createState(ParlinoRnnoise* self)
{
    wasm_rt_trap_t trap = (wasm_rt_trap_t)wasm_rt_impl_try();
    if (trap != WASM_RT_TRAP_NONE)
        return trap;
    Z_rnnoiseZ_d(&self->module);
    self->state = Z_rnnoiseZ_f(&self->module, 0);
    if (self->state != 0)
        self->frame = Z_rnnoiseZ_g(&self->module, FRAME_BYTES);
    return WASM_RT_TRAP_NONE;
}

static wasm_rt_trap_t processFrame(ParlinoRnnoise* self, float* voiceProbability)
{
    wasm_rt_trap_t trap = (wasm_rt_trap_t)wasm_rt_impl_try();
    if (trap != WASM_RT_TRAP_NONE)
        return trap;
    *voiceProbability = Z_rnnoiseZ_j(&self->module, self->state, self->frame, self->frame);
    return WASM_RT_TRAP_NONE;
}

static wasm_rt_trap_t releaseState(ParlinoRnnoise* self)
{
    wasm_rt_trap_t trap = (wasm_rt_trap_t)wasm_rt_impl_try();
    if (trap != WASM_RT_TRAP_NONE)
        return trap;
    if (self->frame != 0)
        Z_rnnoiseZ_i(&self->module, self->frame);
    if (self->state != 0)
        Z_rnnoiseZ_h(&self->module, self->state);
    return WASM_RT_TRAP_NONE;
}

ParlinoRnnoise* parlino_rnnoise_open(const char** error)
{
    pthread_once(&s_runtimeOnce, initRuntime);
    ParlinoRnnoise* self = calloc(1, sizeof(ParlinoRnnoise));
    if (self == NULL) {
        *error = "out of memory for the RNNoise instance";
        return NULL;
    }
    self->host.module = &self->module;
    wasm_rt_trap_t trap = instantiate(self);
    if (trap != WASM_RT_TRAP_NONE || self->module.w2c_c.data == NULL) {
        *error = trap != WASM_RT_TRAP_NONE ? wasm_rt_strerror(trap)
                                           : "out of memory for the RNNoise linear memory";
        if (self->module.w2c_c.data != NULL)
            Z_rnnoise_free(&self->module);
        free(self);
        return NULL;
    }
    trap = createState(self);
    if (trap != WASM_RT_TRAP_NONE || self->state == 0 || self->frame == 0 ||
        (uint64_t)self->frame + FRAME_BYTES > self->module.w2c_c.size) {
        *error = trap != WASM_RT_TRAP_NONE ? wasm_rt_strerror(trap)
                                           : "RNNoise could not allocate its denoise state";
        parlino_rnnoise_close(self);
        return NULL;
    }
    return self;
}

int parlino_rnnoise_process(ParlinoRnnoise* self, float* samples, float* voiceProbability,
                            const char** error)
{
    float probability = 0.0f;
    memcpy(self->module.w2c_c.data + self->frame, samples, FRAME_BYTES);
    wasm_rt_trap_t trap = processFrame(self, &probability);
    if (trap != WASM_RT_TRAP_NONE) {
        *error = wasm_rt_strerror(trap);
        return -1;
    }
    /* The memory may have moved if the module grew it. */
    memcpy(samples, self->module.w2c_c.data + self->frame, FRAME_BYTES);
    *voiceProbability = probability;
    return 0;
}

const char* parlino_rnnoise_close(ParlinoRnnoise* self)
{
    if (self == NULL)
        return NULL;
    wasm_rt_trap_t trap = releaseState(self);
    Z_rnnoise_free(&self->module);
    free(self);
    return trap != WASM_RT_TRAP_NONE ? wasm_rt_strerror(trap) : NULL;
}
