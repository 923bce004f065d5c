/*
 * Runs a compression plugin on test data inside memory that reveals reads and writes out of
 * bounds. Apply hands the codec an input block of its exact size and an output followed by guard
 * bytes, then collects the code, the reported size, the written bytes and the state of the guard
 * in a Result. Pack is Apply with the codec's own worst-case size as the capacity. MakeWords and
 * FromWords produce source bytes, and ToWords turns unpacked bytes back into words for comparison.
 */
#pragma once

#include "Keel/I_Compression.h"
#include "Keel/PluginFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace CodecTest
{

using Bytes = std::vector<std::uint8_t>;

inline std::unique_ptr<RTE::I_Compression> MakeCodec(const std::string& name,
                                                     const RTE::PluginParameters& parameters = {})
{
    auto plugin = RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(RTE::I_Compression::Category, name);
    // Null when the plugin is of another type; plugin then keeps the object and the caller gets
    // null.
    std::unique_ptr<RTE::I_Compression> codec(dynamic_cast<RTE::I_Compression*>(plugin.get()));
    if (codec)
        plugin.release();
    // Parameters are set only after plugin has let go: if SetParameters threw while both pointers
    // held the object, it would be deleted twice.
    if (codec)
        codec->SetParameters(parameters);
    return codec;
}

inline Bytes FromWords(const std::vector<std::uint16_t>& words)
{
    Bytes bytes(2 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        // Low byte first whatever the byte order of the machine: 0x0ABC becomes BC 0A.
        bytes[2 * i] = static_cast<std::uint8_t>(words[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    return bytes;
}

inline std::vector<std::uint16_t> ToWords(const Bytes& bytes)
{
    // The division drops an odd last byte.
    std::vector<std::uint16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return words;
}

// Input in an allocation of exactly its size, so that a read past it is caught by the sanitizer.
class ExactInput
{
public:
    explicit ExactInput(const Bytes& bytes)
        : m_size(bytes.size()), m_data(new std::uint8_t[std::max<std::size_t>(m_size, 1)])
    {
        if (m_size > 0)
            std::memcpy(m_data.get(), bytes.data(), m_size);
    }
    const std::uint8_t* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

private:
    // Stays declared before m_data, whose initialiser reads it.
    std::size_t m_size;
    std::unique_ptr<std::uint8_t[]> m_data;
};

// Output of a given capacity followed by a guard zone that must stay untouched.
class GuardedOutput
{
public:
    static constexpr std::size_t Guard = 64;
    static constexpr std::uint8_t Pattern = 0xA5;

    explicit GuardedOutput(std::size_t capacity) : m_capacity(capacity), m_data(capacity + Guard, Pattern) {}

    std::uint8_t* data() { return m_data.data(); }
    std::size_t capacity() const { return m_capacity; }
    bool GuardIntact() const
    {
        // Covers the Guard bytes from m_capacity on; writes within the capacity do not count.
        return std::all_of(m_data.begin() + std::ptrdiff_t(m_capacity), m_data.end(),
                           [](std::uint8_t b) { return b == Pattern; });
    }
    Bytes Content(std::size_t size) const { return Bytes(m_data.begin(), m_data.begin() + std::ptrdiff_t(size)); }

private:
    std::size_t m_capacity;
    Bytes m_data;
};

struct Result
{
    int code = 0;
    std::size_t size = 0;
    Bytes output;
    bool guardIntact = true;
};

enum class Direction
{
    Compress,
    Decompress
};

inline Result Apply(RTE::I_Compression& codec, Direction direction, const Bytes& input, std::size_t capacity)
{
    ExactInput in(input);
    GuardedOutput out(capacity);
    Result result;
    // Goes in as the capacity and is overwritten by the codec with the size it reports.
    result.size = capacity;
    result.code = direction == Direction::Compress ? codec.Compress(in.data(), in.size(), out.data(), &result.size)
                                                   : codec.Decompress(in.data(), in.size(), out.data(), &result.size);
    result.guardIntact = out.GuardIntact();
    // A failed call leaves output empty. The minimum keeps a reported size above the capacity from
    // copying guard bytes into the output.
    if (result.code == 0)
        result.output = out.Content(std::min(result.size, capacity));
    return result;
}

inline Result Pack(RTE::I_Compression& codec, const Bytes& input)
{
    return Apply(codec, Direction::Compress, input, codec.GetMaxCompressedSize(input.size()));
}

// Kinds of test data: what a camera gives and what defeats every codec.
enum class Kind
{
    Zeros,
    Smooth,
    Camera,
    Random,
    Extremes
};

inline const char* KindName(Kind kind)
{
    switch (kind)
    {
    case Kind::Zeros:
        return "Zeros";
    case Kind::Smooth:
        return "Smooth";
    case Kind::Camera:
        return "Camera";
    case Kind::Random:
        return "Random";
    case Kind::Extremes:
        return "Extremes";
    }
    return "";
}

// words values below 2^bits, so that lossy codecs keep them.
inline std::vector<std::uint16_t> MakeWords(Kind kind, std::size_t count, unsigned bits = 16, unsigned seed = 7)
{
    std::mt19937 random(seed);
    // 12 bits give the mask 0x0FFF; bits must stay below the width of unsigned for the shift to be
    // defined.
    const unsigned mask = (1u << bits) - 1;
    std::vector<std::uint16_t> words(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        unsigned value = 0;
        switch (kind)
        {
        case Kind::Zeros:
            value = 0;
            break;
        case Kind::Smooth:
            // Rises by 3 per word and starts over at the mask: with 16 bits, word 21846 would be
            // 65538 and becomes 2.
            value = unsigned(i * 3);
            break;
        case Kind::Camera:
            // A ramp from 300 to 780 that repeats every 97 words, with normally distributed noise
            // of deviation 4 on top.
            value = unsigned(300.0 + double(i % 97) * 5 + std::normal_distribution<double>(0, 4)(random));
            break;
        case Kind::Random:
            value = random();
            break;
        case Kind::Extremes:
            value = i % 2 ? 0xFFFF : 0;
            break;
        }
        words[i] = static_cast<std::uint16_t>(value & mask);
    }
    return words;
}

} // namespace CodecTest
