#pragma once

#include <atomic>

// Values shared between threads are read and written in relaxed order: each is whole in itself and orders
// nothing else, so the engine's files name the order once, here.
inline constexpr auto relaxed = std::memory_order_relaxed;
