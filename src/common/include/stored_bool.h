// The program's stored-boolean convention, shared by the shell and the scene.
#pragma once

#include <cstdint>

// Stored booleans are 32-bit words: true is all bits set, false is zero, and any
// nonzero value counts as true.
typedef std::int32_t StoredBool;
constexpr StoredBool kStoredTrue = -1;
constexpr StoredBool kStoredFalse = 0;
