/*
 * Turns a key into forty round subkeys and four 256-entry tables, then enciphers or deciphers
 * single 16-byte blocks with them. The constructor does the slow part: permute sends a byte
 * through key-dependent substitutions, mdsColumn spreads the result over a word, and h joins four
 * such words into one. The block methods then need only table look-ups through g, additions,
 * rotations and xors, and they read the prepared state without changing it. Decryption walks the
 * same rounds backwards with the same subkeys, so a change to one direction must be mirrored in
 * the other.
 */
#include "Keel/TwofishCipher.h"

#include <bit>

namespace Cipher::Private {

namespace {

using Byte = std::uint8_t;
using Word = std::uint32_t;

// Key-independent tables, built once (a function-local static is safe against concurrent first use).
struct Tables
{
    std::array<std::array<Byte, 256>, 2> q{};

    Tables()
    {
        static constexpr Byte t[2][4][16] = {
            {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
             {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
             {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
             {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
            {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
             {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
             {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
             {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}}};
        // Rotates a 4-bit value right by one, so 0x1 becomes 0x8; the mask drops what the left
        // shift pushes out of the nibble.
        const auto ror4 = [](Byte x) { return Byte(((x >> 1) | (x << 3)) & 0xF); };
        for (int which = 0; which < 2; ++which) {
            const auto& tt = t[which];
            for (int x = 0; x < 256; ++x) {
                Byte a = Byte(x >> 4), b = Byte(x & 0xF);
                // Two rounds of mixing and substitution on the nibbles. For which = 0 and x = 0,
                // the first gives a = 0x8, b = 0xE; the second looks up a1 = 0x6 and b1 = 0xF,
                // giving a = 0x9, b = 0xA, so the entry is 0xA9.
                for (int half = 0; half < 2; ++half) {
                    const Byte a1 = a ^ b;
                    const Byte b1 = Byte(a ^ ror4(b) ^ ((8 * a) & 0xF));
                    a = tt[2 * half][a1];
                    b = tt[2 * half + 1][b1];
                }
                q[which][x] = Byte((b << 4) | a);
            }
        }
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

// Product of two bytes as polynomials over GF(2), reduced by the given polynomial: one shifted
// copy of a is xored in for each set bit of b.
Byte multiply(Byte a, Byte b, unsigned polynomial)
{
    unsigned product = 0;
    unsigned shifted = a;
    for (; b != 0; b >>= 1) {
        if (b & 1)
            product ^= shifted;
        shifted <<= 1;
        // Bit 8 is set in both polynomials, so the xor brings the value back to eight bits: 0xEF
        // doubled is 0x1DE, and xor 0x169 leaves 0xB7.
        if (shifted & 0x100)
            shifted ^= polynomial;
    }
    return Byte(product);
}

constexpr unsigned mdsPolynomial = 0x169;
constexpr unsigned rsPolynomial = 0x14D;

constexpr Byte mds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};

constexpr Byte rs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                           {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                           {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                           {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Which permutation each of the five stages applies to byte j of the input of h.
constexpr int stages[4][5] = {{1, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {0, 0, 0, 1, 1}, {1, 0, 1, 1, 0}};

Byte byteOf(Word w, int j)
{
    return Byte(w >> (8 * j));
}

// The permutations and key bytes of h for byte j; keyWords lists L0 .. L(k-1).
Byte permute(int j, Byte x, const Word* keyWords, int k)
{
    const auto& q = tables().q;
    // Shorter keys enter later: k = 2 runs stages 2 and 3 with keyWords[1], then keyWords[0],
    // while k = 4 runs all four keyed stages. A k above 4 would index before the table.
    for (int stage = 4 - k; stage < 4; ++stage)
        x = q[stages[j][stage]][x] ^ byteOf(keyWords[3 - stage], j);
    return q[stages[j][4]][x];
}

// Column j of the MDS matrix times y.
Word mdsColumn(int j, Byte y)
{
    Word result = 0;
    for (int i = 0; i < 4; ++i)
        result |= Word(multiply(mds[i][j], y, mdsPolynomial)) << (8 * i);
    return result;
}

Word h(Word x, const Word* keyWords, int k)
{
    Word result = 0;
    for (int j = 0; j < 4; ++j)
        result ^= mdsColumn(j, permute(j, byteOf(x, j), keyWords, k));
    return result;
}

Word load(const Byte* bytes)
{
    // Little-endian whatever the host's byte order, and without an alignment demand on the
    // pointer. Widening before the shift keeps a high bit in bytes[3] out of a signed int.
    return Word(bytes[0]) | Word(bytes[1]) << 8 | Word(bytes[2]) << 16 | Word(bytes[3]) << 24;
}

void store(Word w, Byte* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = byteOf(w, i);
}

} // namespace

TwofishCipher::TwofishCipher(const std::uint8_t* key, std::size_t keyLength)
{
    const int k = int(keyLength / 8);
    // One word of each kind per 8 key bytes, so k is 2, 3 or 4; entries from k on are not read.
    Word even[4] = {}, odd[4] = {}, sKey[4] = {};
    for (int i = 0; i < k; ++i) {
        even[i] = load(key + 8 * i);
        odd[i] = load(key + 8 * i + 4);
        Word s = 0;
        for (int row = 0; row < 4; ++row) {
            Byte value = 0;
            // One row of rs times the eight key bytes of this group; addition in the field is xor.
            for (int column = 0; column < 8; ++column)
                value ^= multiply(rs[row][column], key[8 * i + column], rsPolynomial);
            s |= Word(value) << (8 * row);
        }
        // The S-box key words are used in reverse order.
        sKey[k - 1 - i] = s;
    }
    constexpr Word rho = 0x01010101;
    for (int i = 0; i < 20; ++i) {
        // Multiplying by rho repeats the counter in all four bytes: i = 1 gives 0x02020202 here
        // and 0x03030303 for b.
        const Word a = h(2 * i * rho, even, k);
        const Word b = std::rotl(h((2 * i + 1) * rho, odd, k), 8);
        m_subkeys[2 * i] = a + b;
        m_subkeys[2 * i + 1] = std::rotl(a + 2 * b, 9);
    }
    // Folds the key-dependent substitution and the matrix column into one look-up, so that g(x)
    // equals h(x, sKey, k) without its cost.
    for (int j = 0; j < 4; ++j)
        for (int x = 0; x < 256; ++x)
            m_sboxes[j][x] = mdsColumn(j, permute(j, Byte(x), sKey, k));
}

std::uint32_t TwofishCipher::g(std::uint32_t x) const
{
    return m_sboxes[0][byteOf(x, 0)] ^ m_sboxes[1][byteOf(x, 1)] ^ m_sboxes[2][byteOf(x, 2)]
        ^ m_sboxes[3][byteOf(x, 3)];
}

void TwofishCipher::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const
{
    Word r[4];
    // Subkeys 0 to 3 mask the input, 4 to 7 the output, and 8 to 39 serve the rounds in pairs. The
    // whole block is read before a byte is written, so in and out may be the same.
    for (int i = 0; i < 4; ++i)
        r[i] = load(in + 4 * i) ^ m_subkeys[i];
    for (int round = 0; round < 16; ++round) {
        const Word t0 = g(r[0]);
        const Word t1 = g(std::rotl(r[1], 8));
        const Word f0 = t0 + t1 + m_subkeys[2 * round + 8];
        const Word f1 = t0 + 2 * t1 + m_subkeys[2 * round + 9];
        // Both new words are computed before the halves move, because they need the old r[2] and
        // r[3].
        const Word next0 = std::rotr(r[2] ^ f0, 1);
        const Word next1 = std::rotl(r[3], 1) ^ f1;
        r[2] = r[0];
        r[3] = r[1];
        r[0] = next0;
        r[1] = next1;
    }
    // The index shift undoes the swap made by the last round.
    for (int i = 0; i < 4; ++i)
        store(r[(i + 2) % 4] ^ m_subkeys[i + 4], out + 4 * i);
}

void TwofishCipher::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const
{
    Word r[4];
    for (int i = 0; i < 4; ++i)
        r[(i + 2) % 4] = load(in + 4 * i) ^ m_subkeys[i + 4];
    for (int round = 15; round >= 0; --round) {
        // These words passed through the round unchanged, so the same f0 and f1 can be computed
        // again and taken out.
        const Word previous0 = r[2];
        const Word previous1 = r[3];
        const Word t0 = g(previous0);
        const Word t1 = g(std::rotl(previous1, 8));
        const Word f0 = t0 + t1 + m_subkeys[2 * round + 8];
        const Word f1 = t0 + 2 * t1 + m_subkeys[2 * round + 9];
        // Inverts the round's steps in reverse order: what was xored and then rotated right is now
        // rotated left and then xored.
        r[2] = std::rotl(r[0], 1) ^ f0;
        r[3] = std::rotr(r[1] ^ f1, 1);
        r[0] = previous0;
        r[1] = previous1;
    }
    for (int i = 0; i < 4; ++i)
        store(r[i] ^ m_subkeys[i], out + 4 * i);
}

} // namespace Cipher::Private
