#pragma once
// The ZIP format's fixed parts: record signatures and lengths, method and
// extra field ids, flag bits. Everything the reader knows about the layout
// of the bytes, in one place.
#include <cstddef>
#include <cstdint>

namespace unzip::zip {

inline constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr uint32_t kDataDescriptorSignature = 0x08074b50;

inline constexpr size_t kLocalHeaderLength = 30;
inline constexpr size_t kCentralHeaderLength = 46;
inline constexpr size_t kEndLength = 22;
inline constexpr size_t kZip64LocatorLength = 20;
inline constexpr size_t kZip64EndLength = 56;
// The shortest data descriptor: CRC and two 32-bit sizes, no signature.
inline constexpr size_t kDataDescriptorMinLength = 12;
inline constexpr size_t kMaxCommentLength = 0xffff;

// Sentinels that send the reader to the ZIP64 records.
inline constexpr uint16_t kMask16 = 0xffff;
inline constexpr uint32_t kMask32 = 0xffffffff;

// Compression methods by id.
inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodShrink = 1;
inline constexpr uint16_t kMethodReduce1 = 2;
inline constexpr uint16_t kMethodReduce4 = 5;
inline constexpr uint16_t kMethodImplode = 6;
inline constexpr uint16_t kMethodDeflate = 8;
inline constexpr uint16_t kMethodDeflate64 = 9;
inline constexpr uint16_t kMethodPkwareImplode = 10;
inline constexpr uint16_t kMethodBzip2 = 12;
inline constexpr uint16_t kMethodLzma = 14;
inline constexpr uint16_t kMethodIbmTerse = 18;
inline constexpr uint16_t kMethodLz77 = 19;
inline constexpr uint16_t kMethodZstdOld = 20;
inline constexpr uint16_t kMethodZstd = 93;
inline constexpr uint16_t kMethodMp3 = 94;
inline constexpr uint16_t kMethodXz = 95;
inline constexpr uint16_t kMethodJpeg = 96;
inline constexpr uint16_t kMethodWavPack = 97;
inline constexpr uint16_t kMethodPpmd = 98;
inline constexpr uint16_t kMethodAes = 99;  // real method in the 0x9901 extra

// Extra field ids.
inline constexpr uint16_t kExtraZip64 = 0x0001;
inline constexpr uint16_t kExtraNtfs = 0x000a;
inline constexpr uint16_t kExtraExtendedTimestamp = 0x5455;
inline constexpr uint16_t kExtraUnicodePath = 0x7075;
inline constexpr uint16_t kExtraAes = 0x9901;

// General purpose flag bits.
inline constexpr uint16_t kFlagEncrypted = 1u << 0;
inline constexpr uint16_t kFlagDataDescriptor = 1u << 3;
inline constexpr uint16_t kFlagStrongEncryption = 1u << 6;
inline constexpr uint16_t kFlagUtf8 = 1u << 11;
inline constexpr uint16_t kFlagMaskedHeaders = 1u << 13;

// "Made by" hosts (high byte of the version made by).
inline constexpr uint8_t kHostFat = 0;
inline constexpr uint8_t kHostUnix = 3;
inline constexpr uint8_t kHostNtfs = 10;
inline constexpr uint8_t kHostOsx = 19;

inline constexpr uint32_t kDosDirectoryAttribute = 0x10;
inline constexpr uint32_t kUnixTypeMask = 0170000;
inline constexpr uint32_t kUnixSymlink = 0120000;
inline constexpr uint32_t kUnixDirectory = 0040000;

// Bytes ahead of the data of encrypted entries, and behind for AES.
inline constexpr size_t kTraditionalHeaderLength = 12;
inline constexpr size_t kAesVerifierLength = 2;
inline constexpr size_t kAesAuthenticationLength = 10;

}  // namespace unzip::zip
