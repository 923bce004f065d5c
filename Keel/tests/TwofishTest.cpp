/*
 * Checks the Twofish code from the single-block core up to enciphered files. The core is compared
 * with published vectors and then serves as the reference for the buffer functions, which pick
 * their key bytes in their own way and work on whole 16-byte blocks. The file tests build or open
 * a container of one pad count byte, the payload and zero bytes, enciphered as a whole. They use
 * it to check the XML and raw file functions, including which keys, sizes and documents are
 * refused and what stays on disk after a refusal.
 */
#include "Keel/MvPugi.h"
#include "Keel/PugiXmlWriters.h"
#include "Keel/Twofish.h"
#include "Keel/TwofishCipher.h"

#include "FileTestSupport.h"
#include "NestedXml.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace twofish_test_file {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Two digits make one byte, so "9F58" gives 0x9F and 0x58. A single digit left over at the end is
// dropped by the loop condition.
Bytes hex(const std::string& text)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Distinct neighbouring bytes make a swapped or skipped position show up in a comparison. Values
// wrap past 255.
Bytes sequence(std::size_t count, std::uint8_t first = 1)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = std::uint8_t(first + i);
    return bytes;
}

// Keys the core with the bytes exactly as given, without the selection the buffer functions make,
// so a test can state which key they really used. The block must hold 16 bytes.
Bytes encryptedWithCore(const Bytes& key, const Bytes& block)
{
    Bytes out(16);
    Cipher::Private::TwofishCipher(key.data(), key.size()).encryptBlock(block.data(), out.data());
    return out;
}

// Published vectors of the cipher's authors, for keys of all three lengths.
TEST(TwofishCipher, MatchesThePublishedVectors)
{
    // Keys of 32, 48 and 64 hex digits are 16, 24 and 32 bytes. The first three rows form a chain:
    // each result is the plain text of the next row, and the third key is the second row's plain
    // text.
    struct Vector
    {
        const char *key, *plain, *cipher;
    };
    const Vector vectors[] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
        {"00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419"},
        {"9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419", "019F9809DE1711858FAAC3A3BA20FBC3"},
        {"0123456789ABCDEFFEDCBA98765432100011223344556677", "00000000000000000000000000000000",
         "CFD1D2E5A9BE9CDF501F13B892BD2248"},
        {"0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF", "00000000000000000000000000000000",
         "37527BE0052334B89F0CFCCAE87CFA20"},
    };
    for (const Vector& v : vectors) {
        const Bytes key = hex(v.key);
        const Cipher::Private::TwofishCipher cipher(key.data(), key.size());
        Bytes out(16), back(16);
        cipher.encryptBlock(hex(v.plain).data(), out.data());
        EXPECT_EQ(out, hex(v.cipher)) << v.key;
        cipher.decryptBlock(out.data(), back.data());
        EXPECT_EQ(back, hex(v.plain)) << v.key;
    }
}

TEST(Twofish, TheAllZeroKeyEnciphersTheZeroBlockAsPublished)
{
    const Bytes key(16, 0), zero(16, 0);
    Bytes out(16);
    ASSERT_TRUE(Cipher::TwofishEncrypt(zero.data(), 16, out.data(), key.data(), 16));
    EXPECT_EQ(out, hex("9F589F5CF6122C32B6BFEC2F2AE8C35A"));
}

TEST(Twofish, OnlyEveryFourthKeyByteKeysTheCipher)
{
    for (std::size_t length : {16u, 24u, 32u}) {
        const Bytes key = sequence(length);
        // The reference key keeps bytes 0, 4, 8 and so on at their places and has zeros elsewhere:
        // 1, 2, 3, 4, 5 and so on becomes 1, 0, 0, 0, 5 and so on. The buffer function must agree
        // with the core under this key and differ from it under the full one. Files enciphered
        // with this selection can only be read while it stays the same.
        Bytes kept(length, 0);
        for (std::size_t i = 0; i < length; i += 4)
            kept[i] = key[i];
        const Bytes block = sequence(16, 0x40);
        Bytes out(16);
        ASSERT_TRUE(Cipher::TwofishEncrypt(block.data(), 16, out.data(), key.data(), int(length)));
        EXPECT_EQ(out, encryptedWithCore(kept, block)) << length;
        EXPECT_NE(out, encryptedWithCore(key, block)) << length;
    }
}

TEST(Twofish, BlocksRunInEcbModeInPlaceOrNot)
{
    const Bytes key = sequence(32);
    const Bytes plain = sequence(48, 7);
    Bytes separate(48);
    ASSERT_TRUE(Cipher::TwofishEncrypt(plain.data(), 48, separate.data(), key.data(), 32));
    // Each block alone, so equal blocks would encipher equally.
    for (std::size_t at = 0; at < 48; at += 16) {
        Bytes one(16);
        Cipher::TwofishEncrypt(plain.data() + at, 16, one.data(), key.data(), 32);
        // The three blocks enciphered one by one must equal the 48-byte call, which proves that no
        // block depends on its neighbours or its position.
        EXPECT_TRUE(std::equal(one.begin(), one.end(), separate.begin() + long(at)));
    }
    // Source and destination are the same buffer here, as the file helpers below need it.
    // Decrypting in place must then bring back the plain text.
    Bytes inPlace = plain;
    ASSERT_TRUE(Cipher::TwofishEncrypt(inPlace.data(), 48, inPlace.data(), key.data(), 32));
    EXPECT_EQ(inPlace, separate);
    ASSERT_TRUE(Cipher::TwofishDecrypt(inPlace.data(), 48, inPlace.data(), key.data(), 32));
    EXPECT_EQ(inPlace, plain);
}

TEST(Twofish, RefusesPartialBlocksAndOtherKeyLengths)
{
    const Bytes key = sequence(32), data(32, 0);
    // The fill value 0xEE makes any write visible: after all the refused calls the buffer must
    // still hold it everywhere. 20 bytes are one block and a part, which is refused rather than
    // padded.
    Bytes out(32, 0xEE);
    EXPECT_FALSE(Cipher::TwofishEncrypt(data.data(), 20, out.data(), key.data(), 16));
    EXPECT_FALSE(Cipher::TwofishDecrypt(data.data(), 20, out.data(), key.data(), 16));
    for (int length : {0, 8, 20, 31, 64})
        EXPECT_FALSE(Cipher::TwofishEncrypt(data.data(), 16, out.data(), key.data(), length)) << length;
    EXPECT_FALSE(Cipher::TwofishEncrypt(data.data(), 16, out.data(), nullptr, 16));
    EXPECT_EQ(out, Bytes(32, 0xEE));
}

// Gives each test its own temporary directory, removed with the fixture, so files of one test are
// not seen by another. The helpers work on the container directly, apart from the functions under
// test.
class TwofishFiles : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }

    QString path(const char* name) const { return scratch.filePath(name); }

    // An enciphered file assembled from the container layout: pad count, payload, zeros.
    void writeContainer(const QString& file, const QByteArray& payload, const std::string& key, int padding)
    {
        QByteArray container(1, char(padding));
        container += payload + QByteArray(padding, '\0');
        // The count byte, the payload and the padding must fill whole blocks, and the caller picks
        // a padding that does so: 15 payload bytes need 0, 7 need 8. A failed check leaves only
        // this helper, not the test that called it.
        ASSERT_EQ(container.size() % 16, 0);
        auto* bytes = reinterpret_cast<std::uint8_t*>(container.data());
        ASSERT_TRUE(Cipher::TwofishEncrypt(bytes, std::uint64_t(container.size()), bytes,
                                           reinterpret_cast<const std::uint8_t*>(key.data()), int(key.size())));
        FileTest::write(file, container);
    }

    // The deciphered container of a file.
    QByteArray container(const QString& file, const std::string& key)
    {
        QByteArray bytes = FileTest::read(file);
        auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
        EXPECT_TRUE(Cipher::TwofishDecrypt(data, std::uint64_t(bytes.size()), data,
                                           reinterpret_cast<const std::uint8_t*>(key.data()), int(key.size())));
        return bytes;
    }

    QTemporaryDir scratch;
    const std::string key16 = "0123456789abcdef";
    // Its first 16 characters are those of key16, so cutting it short gives a usable 16-byte key.
    const std::string key32 = "0123456789abcdefghijklmnopqrstuv";
};

// A document whose saved text has exactly the given length.
void documentOfLength(pugi::xml_document& document, std::size_t length, QByteArray& text)
{
    // Saves the document once with a single letter to learn the size of everything around the
    // text, then lengthens the text by what is missing. If the short form took 31 bytes, a length
    // of 100 would need 100 - 31 + 1 = 70 letters. The length must not be below the short form,
    // since the subtraction is unsigned.
    document.reset();
    document.append_child("r").text().set("x");
    Storage::Private::PugiXmlWriterToQByteArray shortest;
    document.save(shortest, "\t");
    document.child("r").text().set(std::string(length - std::size_t(shortest.bytes().size()) + 1, 'x').c_str());
    Storage::Private::PugiXmlWriterToQByteArray full;
    document.save(full, "\t");
    text = full.bytes();
    ASSERT_EQ(std::size_t(text.size()), length);
}

TEST_F(TwofishFiles, XmlFilesArePaddedToTheKeyLength)
{
    struct Case
    {
        std::size_t textLength;
        const std::string* key;
        qsizetype fileSize;
        int padding;
    };
    // The count byte is part of the padded length. 100 bytes of text make 101, which go up to 112
    // with 11 zeros for the 16-byte key and to 128 with 27 for the 32-byte key. 111 bytes fill 112
    // exactly and need no padding, while one byte more opens a new block with 15 zeros.
    for (const Case& c : {Case{100, &key16, 112, 11}, Case{100, &key32, 128, 27}, Case{111, &key16, 112, 0},
                          Case{112, &key16, 128, 15}}) {
        pugi::xml_document document;
        QByteArray text;
        documentOfLength(document, c.textLength, text);
        ASSERT_TRUE(Cipher::TwofishEncryptFromXml(path("doc.xml.enc"), *c.key, document));
        const QByteArray plain = container(path("doc.xml.enc"), *c.key);
        ASSERT_EQ(plain.size(), c.fileSize) << c.textLength;
        EXPECT_EQ(int(std::uint8_t(plain[0])), c.padding);
        EXPECT_EQ(plain.mid(1, text.size()), text);
        EXPECT_EQ(plain.mid(1 + text.size()), QByteArray(c.padding, '\0'));
        EXPECT_TRUE(text.startsWith("<?xml version"));
        EXPECT_TRUE(text.contains("\n<r>x"));
    }
}

TEST_F(TwofishFiles, XmlFilesOfBothKeyFormsReadBack)
{
    pugi::xml_document document;
    document.append_child("settings").append_child("item").text().set("value");
    // One writer keys with the whole 32-byte string, the other with its first 16 bytes.
    ASSERT_TRUE(Cipher::TwofishEncryptFromXml(path("whole.enc"), key32, document));
    ASSERT_TRUE(Cipher::TwofishEncryptFromXml(path("first16.enc"), key32.substr(0, 16), document));
    // Given the 32-byte key, the reader must open files of either form. The last two checks show
    // the limit: with only the first 16 bytes it opens the file written with them, but not the one
    // written with the whole string.
    for (const char* file : {"whole.enc", "first16.enc"}) {
        pugi::xml_document read;
        ASSERT_TRUE(Cipher::TwofishDecryptToXml(path(file), key32, read)) << file;
        EXPECT_STREQ(read.child("settings").child_value("item"), "value");
    }
    pugi::xml_document read;
    EXPECT_TRUE(Cipher::TwofishDecryptToXml(path("first16.enc"), key32.substr(0, 16), read));
    EXPECT_FALSE(Cipher::TwofishDecryptToXml(path("whole.enc"), key32.substr(0, 16), read));
}

TEST_F(TwofishFiles, XmlReadingRefusesBadKeysAndDocuments)
{
    pugi::xml_document document;
    document.append_child("a");
    ASSERT_TRUE(Cipher::TwofishEncryptFromXml(path("a.enc"), key16, document));
    pugi::xml_document read;
    EXPECT_FALSE(Cipher::TwofishDecryptToXml(path("a.enc"), key16.substr(0, 15), read));
    EXPECT_FALSE(Cipher::TwofishDecryptToXml(path("a.enc"), "fedcba9876543210", read));
    EXPECT_FALSE(Cipher::TwofishDecryptToXml(path("missing.enc"), key16, read));

    // This payload is 31 bytes long, so with the count byte it fills two blocks without padding.
    // It deciphers correctly, and the refusal comes from the unclosed element.
    writeContainer(path("broken.enc"), "<?xml version=\"1.0\"?><a><b></a>", key16, 0);
    EXPECT_FALSE(Cipher::TwofishDecryptToXml(path("broken.enc"), key16, read));
    // The dots only bring the payload to 31 bytes as well.
    writeContainer(path("plain.enc"), "<a>no declaration</a>..........", key16, 0);
    EXPECT_FALSE(Cipher::TwofishDecryptToXml(path("plain.enc"), key16, read));
}

// Documents nested past the bound of the XML readers are not written, and not read from a file
// that another writer made.
TEST_F(TwofishFiles, XmlNestedPastTheBoundIsNeitherWrittenNorRead)
{
    pugi::xml_document document;
    // The XML library itself loads this depth, so the refusal below comes from the writing
    // function and its own bound.
    ASSERT_TRUE(document.load_string(NestedXml::Text(MvPugi::maximumNesting + 1).constData()));
    FileTest::write(path("deep.enc"), "old");
    EXPECT_FALSE(Cipher::TwofishEncryptFromXml(path("deep.enc"), key16, document));
    EXPECT_EQ(FileTest::read(path("deep.enc")), "old");

    const QByteArray payload = "<?xml version=\"1.0\"?>" + NestedXml::Text(MvPugi::maximumNesting + 1);
    // Fills the last block for any payload size: 31 bytes give 15 - 15 = 0 and 32 bytes give 15,
    // so that count, payload and padding add up to a multiple of 16.
    writeContainer(path("deep.enc"), payload, key16, int(15 - payload.size() % 16));
    pugi::xml_document read;
    EXPECT_FALSE(Cipher::TwofishDecryptToXml(path("deep.enc"), key16, read));

    // A document exactly at the bound passes both ways, so the bound itself is still allowed.
    ASSERT_TRUE(document.load_string(NestedXml::Text(MvPugi::maximumNesting).constData()));
    ASSERT_TRUE(Cipher::TwofishEncryptFromXml(path("deep.enc"), key16, document));
    EXPECT_TRUE(Cipher::TwofishDecryptToXml(path("deep.enc"), key16, read));
}

TEST_F(TwofishFiles, WritingRefusesBadKeysAndKeepsTheOldFile)
{
    pugi::xml_document document;
    document.append_child("a");
    FileTest::write(path("old.enc"), "old");
    // The XML writer is stricter than the buffer function, which takes 24-byte keys. The check
    // must come before the file is opened for writing, or the old content would be lost.
    for (const std::string& key : {std::string(), std::string(24, 'k'), std::string(15, 'k')})
        EXPECT_FALSE(Cipher::TwofishEncryptFromXml(path("old.enc"), key, document)) << key.size();
    EXPECT_EQ(FileTest::read(path("old.enc")), "old");
    EXPECT_FALSE(Cipher::TwofishEncryptFromXml(path("missing/x.enc"), key16, document));
}

TEST_F(TwofishFiles, DecryptFileWritesThePayload)
{
    const auto* key = reinterpret_cast<const std::uint8_t*>(key16.data());
    struct Case
    {
        QByteArray payload;
        int padding;
    };
    // Each row fills whole blocks: 1 + 15 + 0, 1 + 8 + 7 and 1 + 30 + 1. The second payload begins
    // with a zero byte, so its length is given explicitly; without it the literal would end at
    // once. The output must hold the payload alone, without count byte or padding.
    for (const Case& c : {Case{"fifteen bytes!!", 0}, Case{QByteArray("\0binary\xff", 8), 7},
                          Case{QByteArray(30, 'z'), 1}}) {
        writeContainer(path("in.enc"), c.payload, key16, c.padding);
        ASSERT_TRUE(Cipher::TwofishDecryptFile(path("in.enc"), path("out.bin"), key, 16));
        EXPECT_EQ(FileTest::read(path("out.bin")), c.payload);
    }
}

TEST_F(TwofishFiles, DecryptFileRefusesWhatDoesNotFit)
{
    const auto* key = reinterpret_cast<const std::uint8_t*>(key16.data());
    FileTest::write(path("forty.enc"), QByteArray(40, 'x'));
    FileTest::write(path("empty.enc"), QByteArray());
    // Here the count of 15 covers everything after the count byte, which leaves nothing to write
    // and is refused.
    writeContainer(path("nopayload.enc"), QByteArray(), key16, 15);
    {
        // A pad count beyond the file.
        QByteArray container(16, '\0');
        // Only 15 bytes follow the count byte, so a count of 16 would make the payload length
        // negative.
        container[0] = char(16);
        auto* bytes = reinterpret_cast<std::uint8_t*>(container.data());
        ASSERT_TRUE(Cipher::TwofishEncrypt(bytes, 16, bytes, key, 16));
        FileTest::write(path("overpadded.enc"), container);
    }
    for (const char* file : {"forty.enc", "empty.enc", "nopayload.enc", "overpadded.enc", "missing.enc"}) {
        EXPECT_FALSE(Cipher::TwofishDecryptFile(path(file), path("out.bin"), key, 16)) << file;
        // A refusal must not leave an output file behind, not even an empty one. This works
        // because no earlier step of the test writes to that path.
        EXPECT_FALSE(QFile::exists(path("out.bin"))) << file;
    }
    writeContainer(path("ok.enc"), "payload", key16, 8);
    // The input is valid this time, so the two refusals come from the key length and from the
    // missing output directory.
    EXPECT_FALSE(Cipher::TwofishDecryptFile(path("ok.enc"), path("out.bin"), key, 24));
    EXPECT_FALSE(Cipher::TwofishDecryptFile(path("ok.enc"), path("missing/out.bin"), key, 16));
}

} // namespace

} // namespace twofish_test_file
