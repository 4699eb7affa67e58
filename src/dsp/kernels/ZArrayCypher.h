#pragma once
// Byte scrambler: XORs a buffer with a running key byte. The key stream
// depends only on the starting key, so the same call scrambles and restores;
// the caller keeps the key between calls to process a stream in pieces.
#include "dsp/kernels/ZKernel.h"

// Fixed for ever: data scrambled with one pair reads back only with it.
constexpr uint8 ZCypherAddend = 0x9D;
constexpr uint8 ZCypherMask = 0x5A;

#define ZARRAY_CYPHER_KERNELS(X) \
  X(void, ZArray_ZCypher, (unsigned char* data, int count, unsigned char& key), (data, count, key))

ZARRAY_CYPHER_KERNELS(ZKERNEL_DECLARE)
