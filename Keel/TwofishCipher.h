#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Cipher::Private {

// The Twofish block cipher with 16 rounds for 128-, 192- and 256-bit keys, keyed exactly
// with the bytes given.
class TwofishCipher
{
public:
    static constexpr std::size_t BlockSize = 16;

    // keyLength must be 16, 24 or 32.
    TwofishCipher(const std::uint8_t* key, std::size_t keyLength);

    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

private:
    std::uint32_t g(std::uint32_t x) const;

    std::array<std::uint32_t, 40> m_subkeys{};
    // The key-dependent S-boxes already multiplied by the MDS matrix, one table per input byte.
    std::array<std::array<std::uint32_t, 256>, 4> m_sboxes{};
};

} // namespace Cipher::Private
