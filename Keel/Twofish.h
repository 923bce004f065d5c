#pragma once

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <string>

// Twofish in ECB mode over memory blocks, and files holding an enciphered container of
// [pad count][payload][pad zeros]. The cipher is keyed with only every fourth byte of the
// caller's key and the files carry no integrity check: they obscure their content rather
// than protect it. Every function returns false on failure and never throws.
namespace Cipher {

// length must be a multiple of 16 and keyLength 16, 24 or 32; input and output may be the
// same block but must not overlap otherwise.
bool TwofishEncrypt(const std::uint8_t* input, std::uint64_t length, std::uint8_t* output, const std::uint8_t* key,
                    int keyLength);
bool TwofishDecrypt(const std::uint8_t* input, std::uint64_t length, std::uint8_t* output, const std::uint8_t* key,
                    int keyLength);

// The key is the whole string, 16 or 32 bytes; the file is replaced only once it is complete. A
// document nested deeper than MvPugi::maximumNesting is refused, as the reader refuses it.
bool TwofishEncryptFromXml(const QString& path, const std::string& key, const pugi::xml_document& document);
// Tries the key string as it is (16 or 32 bytes), then its first 16 bytes; false for
// shorter keys, a wrong key or a document that does not parse or nests too deep.
bool TwofishDecryptToXml(const QString& path, const std::string& key, pugi::xml_document& document);
// Writes the payload of the enciphered source to target; keyLength must be 16 or 32.
bool TwofishDecryptFile(const QString& source, const QString& target, const std::uint8_t* key,
                        std::uint32_t keyLength);

} // namespace Cipher
