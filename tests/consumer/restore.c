/* A C program of someone else's that uses the installed shared library:
 * restores a compressed file in one call, again a byte at a time through a
 * reusable decoder, compresses the result back, and says what it found. */
#include <golomb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The caller frees the buffer. NULL means the open or an allocation failed, and only the pointer
   tells, since a failed growth leaves *size at the count read so far. An empty file still gives a
   buffer, with size 0. */
static unsigned char* ReadAll(const char* name, size_t* size)
{
    FILE* const file = fopen(name, "rb");
    unsigned char* data = NULL;
    size_t capacity = 0;
    *size = 0;
    if (!file)
        return NULL;
    for (;;)
    {
        /* Growing when full keeps the fread request above zero; a request for nothing returns 0
           and would look like the end. A 5000-byte file reads 4096, doubles the capacity to 8192,
           reads 904, then gets 0. */
        if (*size == capacity)
        {
            capacity = capacity ? 2 * capacity : 4096;
            data = realloc(data, capacity);
            if (!data)
                break;
        }
        const size_t got = fread(data + *size, 1, capacity - *size, file);
        if (got == 0)
            break;
        *size += got;
    }
    fclose(file);
    return data;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: restore FILE.gol OUTPUT\n");
        return 2;
    }
    /* The macro is fixed at compile time while the string comes from the library loaded at run
       time, so both are tested. */
    if (GOLOMB_VERSION_MAJOR != 3 || strcmp(golomb_version(), "3.0.0") != 0)
        return 1;
    size_t size;
    unsigned char* const packed = ReadAll(argv[1], &size);
    golomb_header header;
    if (!packed || golomb_read_header(packed, size, &header, NULL) != GOLOMB_COMPLETE)
        return 1;
    /* The extra byte keeps an empty result from asking for 0 bytes, for which malloc may return
       NULL. */
    unsigned char* const restored = malloc(header.symbol_count + 1);
    size_t restoredSize = 0;
    size_t used = 0;
    if (!restored || golomb_decode(packed, size, restored, header.symbol_count, &restoredSize,
                                   &used) != GOLOMB_COMPLETE)
        return 1;

    /* One byte in, one byte of room, as a slow pipe would give them. */
    golomb_decoder* const decoder = golomb_decoder_create();
    unsigned char* const slow = malloc(header.symbol_count + 1);
    golomb_in in = {packed, 0, 0};
    golomb_out out = {slow, 0, 0};
    golomb_status status = GOLOMB_NEED_MORE;
    while (status == GOLOMB_NEED_MORE)
    {
        /* A side whose position didn't move keeps the same window. The final argument turns true
           once the input window reaches the end of the file. */
        in.size = in.pos < size ? in.pos + 1 : size;
        out.size = out.pos < header.symbol_count ? out.pos + 1 : out.pos;
        status = golomb_decoder_run(decoder, &in, &out, in.size == size);
    }
    golomb_decoder_free(decoder);
    if (status != GOLOMB_COMPLETE || in.pos != used || out.pos != restoredSize ||
        memcmp(slow, restored, restoredSize) != 0)
        return 1;

    FILE* const output = fopen(argv[2], "wb");
    /* Buffered bytes may only reach the disk in fclose, so its result counts too. */
    if (!output || fwrite(restored, 1, restoredSize, output) != restoredSize || fclose(output) != 0)
        return 1;
    const size_t bound = golomb_encode_bound(restoredSize);
    unsigned char* const again = malloc(bound);
    size_t againSize = 0;
    if (!again || golomb_encode(restored, restoredSize, again, bound, &againSize) != GOLOMB_COMPLETE)
        return 1;
    /* Comparing sizes first keeps memcmp inside both buffers. */
    const int same = againSize == size && memcmp(again, packed, size) == 0;
    printf("divisor %u, %u table entries, %u symbols, %s\n", (unsigned)header.divisor,
           (unsigned)header.table_size, (unsigned)header.symbol_count,
           same ? "encodes back to the same file" : "encodes differently");
    free(again);
    free(slow);
    free(restored);
    free(packed);
    return same ? 0 : 1;
}
