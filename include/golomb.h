/* golomb.h: restores and makes files compressed with a Golomb code over a
 * table of byte values. This C interface is the library's stable ABI: every
 * other language binds it, and the C++ interface in <golomb/golomb.h> sits
 * on the same code.
 *
 * A compressed stream is a six-byte header (divisor, table size minus one,
 * symbol count as unsigned 32-bit little-endian), a table of 1 to 256 byte
 * values, then code words, most significant bit first, one per symbol. There
 * is no magic number and no checksum. Streams may be joined one after the
 * other; each starts at a byte boundary.
 *
 * Every function is safe to call from any number of threads at once, on
 * different contexts. No function throws, aborts or takes more than 16 KiB
 * of the caller's stack; a failed allocation is GOLOMB_OUT_OF_MEMORY, and
 * leaks nothing.
 *
 * Arguments are checked at every call: a pointer may be NULL only where
 * its function says so (a buffer may be NULL when its size is 0), a
 * position may not stand past its buffer's size, and a thread count may
 * not be negative. A call that breaks a rule returns
 * GOLOMB_INVALID_ARGUMENT having read and written nothing; a function that
 * returns no status then does nothing.
 *
 * Link with `pkg-config --cflags --libs golomb`, or the CMake target
 * golomb::golomb.
 */
#ifndef GOLOMB_H
#define GOLOMB_H

/* Laid out as a C header, which the C++ style does not describe. */
/* clang-format off */

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define GOLOMB_API __attribute__((visibility("default")))
#else
#define GOLOMB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define GOLOMB_VERSION_MAJOR 3
#define GOLOMB_VERSION_MINOR 0
#define GOLOMB_VERSION_PATCH 0
#define GOLOMB_VERSION_NUMBER                                                                     \
    (GOLOMB_VERSION_MAJOR * 10000 + GOLOMB_VERSION_MINOR * 100 + GOLOMB_VERSION_PATCH)

/* The version of the library linked, as "3.0.0", and as GOLOMB_VERSION_NUMBER
 * gives it (30000): a program can compare it with the header it was built
 * against. */
GOLOMB_API const char* golomb_version(void);
GOLOMB_API unsigned golomb_version_number(void);

typedef enum golomb_status {
    GOLOMB_COMPLETE = 0,  /* done: every announced symbol, or the whole file */
    GOLOMB_TRUNCATED,     /* the input ended before the data it announced */
    GOLOMB_READ_ERROR,    /* reading the input failed */
    GOLOMB_WRITE_ERROR,   /* writing the output failed */
    GOLOMB_TOO_LARGE,     /* more input than a header can count (4294967295 bytes) */
    GOLOMB_INPUT_CHANGED, /* the encoder's second pass saw other bytes than its first */
    GOLOMB_OUTPUT_FULL,   /* the output buffer cannot hold the result */
    GOLOMB_OUT_OF_MEMORY, /* memory or a thread could not be had */
    GOLOMB_NEED_MORE,     /* an incremental call wants more input or more room */
    GOLOMB_INVALID_ARGUMENT /* a call's arguments or its order broke the rules below;
                             * nothing was read or written */
} golomb_status;

/* One line of English for `status`, such as "the input file is truncated". */
GOLOMB_API const char* golomb_status_text(golomb_status status);

/* The longest header with its table. */
#define GOLOMB_MAX_HEADER_BYTES 262

typedef struct golomb_header {
    uint8_t divisor;
    uint16_t table_size;  /* 1 to 256 */
    uint8_t table[256];   /* the output byte of each symbol index; 0 past table_size */
    uint32_t symbol_count;
} golomb_header;

/* Parses the header at the start of `src` into `header` (not NULL).
 * GOLOMB_TRUNCATED when `src` ends inside it; `*header_bytes` (may be NULL)
 * is then how many bytes the data shows it needs so far, and on
 * GOLOMB_COMPLETE where the code words start. */
GOLOMB_API golomb_status golomb_read_header(const void* src, size_t src_size, golomb_header* header,
                                            size_t* header_bytes);

/* The largest file golomb_encode writes for `src_size` bytes, or 0 past
 * 4294967295 bytes. */
GOLOMB_API size_t golomb_encode_bound(size_t src_size);

/* Writes the smallest stream the format allows for `src`: exactly the bytes
 * that golomb-encode writes. GOLOMB_OUTPUT_FULL, having written nothing
 * past `dst_capacity`, when they do not fit. `*dst_size` may be NULL. */
GOLOMB_API golomb_status golomb_encode(const void* src, size_t src_size, void* dst,
                                       size_t dst_capacity, size_t* dst_size);

/* Restores the one stream at the start of `src`. `dst_capacity` must hold
 * the header's symbol count, else GOLOMB_OUTPUT_FULL. On GOLOMB_COMPLETE,
 * `*src_used` is the stream's length: header, table and code words up to the
 * byte that holds the last bit; another stream may follow there. On
 * GOLOMB_TRUNCATED, `*dst_size` counts exactly the complete symbols. Either
 * out-pointer may be NULL. */
GOLOMB_API golomb_status golomb_decode(const void* src, size_t src_size, void* dst,
                                       size_t dst_capacity, size_t* dst_size, size_t* src_used);

/* Where the library takes its memory from, in place of operator new: for
 * a context made with golomb_decoder_create_with or
 * golomb_encoder_create_with, or a streaming call whose options name it.
 * Every block the library takes for that context or call comes from
 * `alloc` and goes back to `free`. `alloc` returns memory aligned as malloc
 * aligns it, or NULL when it has none (the call then returns
 * GOLOMB_OUT_OF_MEMORY); `free` takes what `alloc` gave, never NULL. Both
 * may be called from any of a run's threads at once. The fields are
 * copied; `opaque` must stay valid until the context is freed or the call
 * returns. Neither function may be NULL. */
typedef struct golomb_allocator {
    void* (*alloc)(void* opaque, size_t size);
    void (*free)(void* opaque, void* address);
    void* opaque;
} golomb_allocator;

/* Buffers of the incremental calls: each call takes from src + pos up to
 * size, or writes to dst + pos up to size, and advances pos. pos <= size,
 * always. */
typedef struct golomb_in {
    const void* src;
    size_t size;
    size_t pos;
} golomb_in;
typedef struct golomb_out {
    void* dst;
    size_t size;
    size_t pos;
} golomb_out;

/* A reusable incremental decoder: joined streams from input in any pieces
 * (down to one byte) into room of any size (down to one byte), with memory
 * that does not grow with the input. */
typedef struct golomb_decoder golomb_decoder;
GOLOMB_API golomb_decoder* golomb_decoder_create(void); /* NULL when out of memory */
/* As golomb_decoder_create, taking every byte from `allocator`; NULL for
 * the default. NULL when out of memory or for an allocator without both
 * functions. */
GOLOMB_API golomb_decoder* golomb_decoder_create_with(const golomb_allocator* allocator);
GOLOMB_API void golomb_decoder_free(golomb_decoder* decoder); /* NULL is fine */
/* Makes the decoder as new, to start a stream of other data; the only way
 * out of a failure. NULL does nothing. */
GOLOMB_API void golomb_decoder_reset(golomb_decoder* decoder);
/* GOLOMB_COMPLETE when a stream's last symbol has been written: `in->pos`
 * then stands exactly past that stream, and the next call starts the next
 * one. GOLOMB_NEED_MORE when it stopped for input (with `at_end` 0) or for
 * room. With `at_end` set and the input ended inside a stream (or before any
 * of it): GOLOMB_TRUNCATED, after every complete symbol has been written.
 * None of the three pointers may be NULL. */
GOLOMB_API golomb_status golomb_decoder_run(golomb_decoder* decoder, golomb_in* in, golomb_out* out,
                                            int at_end);
/* golomb_decode on a reusable decoder: the same results, with the memory
 * of the calls before kept, so that a program decoding many buffers
 * allocates nothing after the first of a size class (inputs up to 4, 8,
 * 16 ... 128 KiB, or larger). Leaves a stream under way in
 * golomb_decoder_run as it was. `decoder` may not be NULL. */
GOLOMB_API golomb_status golomb_decoder_decode(golomb_decoder* decoder, const void* src,
                                               size_t src_size, void* dst, size_t dst_capacity,
                                               size_t* dst_size, size_t* src_used);
/* The bytes the decoder holds now, for memory budgets; 0 for NULL. */
GOLOMB_API size_t golomb_decoder_size(const golomb_decoder* decoder);
/* The header of the stream under way, once its code words have begun
 * (after a call that consumed it), or of the stream just completed, into
 * `header`; 0 before that, or when either pointer is NULL. */
GOLOMB_API int golomb_decoder_header(const golomb_decoder* decoder, golomb_header* header);

/* A reusable incremental encoder. The format needs its input counted
 * before it is coded, so its calls keep one order:
 * 1. golomb_encoder_count any number of times over the data
 *    (GOLOMB_COMPLETE; GOLOMB_TOO_LARGE past 4294967295 bytes);
 * 2. golomb_encoder_run over the same bytes, in any pieces, until it
 *    returns GOLOMB_COMPLETE: the header and table come first, then the
 *    code words; COMPLETE once every counted byte is coded and all output
 *    written; bytes past the counted total stay in `in`. GOLOMB_NEED_MORE
 *    when it stopped for input or room. GOLOMB_INPUT_CHANGED when the
 *    second pass's bytes differ from the counts, or `at_end` comes before
 *    all counted bytes;
 * 3. after COMPLETE, golomb_encoder_count starts the next stream, with no
 *    reset: joined streams come from one encoder. A run after COMPLETE with
 *    nothing counted returns COMPLETE and writes nothing.
 * Counting after a run has begun, before it completed, is
 * GOLOMB_INVALID_ARGUMENT and counts nothing. A failure (TOO_LARGE,
 * INPUT_CHANGED) is returned again by every later call until
 * golomb_encoder_reset, which makes the encoder as new (NULL does
 * nothing). No pointer may be NULL, but `src` with a `src_size` of 0. */
typedef struct golomb_encoder golomb_encoder;
GOLOMB_API golomb_encoder* golomb_encoder_create(void); /* NULL when out of memory */
/* As golomb_decoder_create_with, for an encoder. */
GOLOMB_API golomb_encoder* golomb_encoder_create_with(const golomb_allocator* allocator);
GOLOMB_API void golomb_encoder_free(golomb_encoder* encoder); /* NULL is fine */
GOLOMB_API void golomb_encoder_reset(golomb_encoder* encoder);
GOLOMB_API golomb_status golomb_encoder_count(golomb_encoder* encoder, const void* src,
                                              size_t src_size);
GOLOMB_API golomb_status golomb_encoder_run(golomb_encoder* encoder, golomb_in* in, golomb_out* out,
                                            int at_end);
/* golomb_encode on a reusable encoder, as golomb_decoder_decode is
 * golomb_decode: the same bytes, and no allocation after the first call of
 * a size class. Leaves the incremental calls' state as it was. `encoder`
 * may not be NULL. */
GOLOMB_API golomb_status golomb_encoder_encode(golomb_encoder* encoder, const void* src,
                                               size_t src_size, void* dst, size_t dst_capacity,
                                               size_t* dst_size);
/* The bytes the encoder holds now, for memory budgets; 0 for NULL. */
GOLOMB_API size_t golomb_encoder_size(const golomb_encoder* encoder);

/* Streaming through callbacks, block by block on as many threads as asked,
 * with memory bounded whatever the size: for files and pipes. The callbacks
 * may be called from any of the run's threads, one call at a time, and the
 * writer's in output order.
 *
 * The structs a caller fills end in reserved fields, which must be NULL
 * (else GOLOMB_INVALID_ARGUMENT): a later version gives them meaning
 * without moving a field, so a program built against this header keeps
 * working with it. Start from a zeroed struct, as `golomb_options options
 * = {0};` does, and set the fields you use. */
typedef struct golomb_reader {
    /* Reads up to `size` bytes; how many came, fewer only at the end of the
     * input; (size_t)-1 when reading failed. */
    size_t (*read)(void* context, void* buffer, size_t size);
    /* Goes back to where the first read began, for the encoder's second
     * pass: 0 on success. NULL where the input cannot be read again. */
    int (*rewind)(void* context);
    /* The bytes the input holds, or -1 when unknown; NULL for unknown. Used
     * for progress, block sizes, and to refuse too large an input unread. */
    int64_t (*length)(void* context);
    void* context;
    void* reserved[4]; /* NULL: room for what a later version adds */
} golomb_reader;

typedef struct golomb_writer {
    /* Writes all `size` bytes: 0 on success, anything else on failure. */
    int (*write)(void* context, const void* data, size_t size);
    void* context;
    void* reserved[2]; /* NULL: room for what a later version adds */
} golomb_writer;

typedef struct golomb_options {
    /* 1: the calling thread alone; N: N threads, up to 256 and to what the
     * input can use; 0: one a core, up to 4; negative:
     * GOLOMB_INVALID_ARGUMENT. A stream that fits one block runs on the
     * calling thread whatever is set. */
    int threads;
    /* Called once a block, NULL for none: `done` of `total` units of work
     * (symbols when decoding; bytes read over both passes when encoding, 0
     * for `total` when the length is unknown), and the bytes written. */
    void (*progress)(void* context, uint64_t done, uint64_t total, uint64_t written);
    void* progress_context;
    /* Where the run's memory comes from; NULL for operator new. */
    const golomb_allocator* allocator;
    void* reserved[5]; /* NULL: room for what a later version adds */
} golomb_options;

typedef struct golomb_report {
    golomb_header header;   /* of the stream decoded or written */
    uint64_t stream_bytes;  /* the compressed stream's length; after it, another may follow */
    uint64_t input_bytes;   /* bytes read: for the encoder, the bytes counted */
    uint64_t output_bytes;  /* bytes written */
    uint64_t reserved[4];   /* 0: room for what a later version reports */
} golomb_report;

/* Decodes the one stream the reader starts with. `options` and `report` may
 * be NULL; the reader and writer and their read and write functions may
 * not. The reader may be read past the stream's end: report's
 * stream_bytes says where the next stream starts, and
 * golomb_joined_decoder decodes the streams that follow. */
GOLOMB_API golomb_status golomb_decode_stream(const golomb_reader* reader,
                                              const golomb_writer* writer,
                                              const golomb_options* options,
                                              golomb_report* report);
/* Joined streams, one after another, from one reader. The library keeps
 * the bytes it read past each stream's end and gives them to the next, so
 * the reader is read once, front to back, and needs neither `rewind` nor
 * the caller's help. `*reader` and `*options` (NULL for the defaults) are
 * copied; the reader's context must outlive the joined decoder. create
 * returns NULL when out of memory, or for a reader or options that
 * golomb_decode_stream would refuse. */
typedef struct golomb_joined_decoder golomb_joined_decoder;
GOLOMB_API golomb_joined_decoder* golomb_joined_decoder_create(const golomb_reader* reader,
                                                               const golomb_options* options);
GOLOMB_API void golomb_joined_decoder_free(golomb_joined_decoder* joined); /* NULL is fine */
/* Decodes the next stream into `writer` (not NULL, nor its write), as
 * golomb_decode_stream does; `report` (may be NULL) is of that stream.
 * GOLOMB_TRUNCATED with report->input_bytes 0 when the input ended right
 * after the stream before, or was empty: no stream is left. After any
 * status but GOLOMB_COMPLETE, every later call returns it again, reading
 * and writing nothing. A writer may differ from call to call, so that a
 * caller can hold a later stream's output until it proves complete. */
GOLOMB_API golomb_status golomb_joined_decoder_next(golomb_joined_decoder* joined,
                                                    const golomb_writer* writer,
                                                    golomb_report* report);

/* Encodes the reader's input, which it reads twice (counting, then coding):
 * `rewind` is needed. The stream holds exactly the bytes of the first pass;
 * bytes added later are left out, fewer or other bytes are
 * GOLOMB_INPUT_CHANGED. Nothing is written before the first pass ends. */
GOLOMB_API golomb_status golomb_encode_stream(const golomb_reader* reader,
                                              const golomb_writer* writer,
                                              const golomb_options* options,
                                              golomb_report* report);

#ifdef __cplusplus
}
#endif

/* clang-format on */

#endif /* GOLOMB_H */
