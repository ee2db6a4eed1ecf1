/*
 * Decrypts the traditional ZIP stream cipher, whose whole state is three 32-bit keys. The password
 * bytes set the keys, then CheckHeader and Decrypt must see the stored bytes in file order, since
 * each recovered byte changes the keys for the next.
 */
#include "crypto/zip_crypto.h"
#include "environment/secret_wipe.h"
#include "support/crc_table.h"

namespace unzip::crypto {
namespace {

// The cipher's key schedule runs on the CRC-32 of the ZIP format itself.
constexpr uint32_t CrcStep(uint32_t crc, uint8_t byte) {
  return (crc >> 8) ^ kZipCrcTable[(crc ^ byte) & 0xFF];
}

}  // namespace

TraditionalDecryptor::TraditionalDecryptor(std::string_view password)
    : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
  for (char c : password) UpdateKeys(static_cast<uint8_t>(c));
}

TraditionalDecryptor::~TraditionalDecryptor() { WipeSecret(keys_.data(), sizeof(keys_)); }

void TraditionalDecryptor::UpdateKeys(uint8_t plain) {
  keys_[0] = CrcStep(keys_[0], plain);
  // Each key takes in the new value of the one before, so the three lines cannot be reordered.
  keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
  keys_[2] = CrcStep(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

uint8_t TraditionalDecryptor::KeystreamByte() const {
  const uint32_t temp = (keys_[2] | 2) & 0xFFFF;
  return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

void TraditionalDecryptor::Decrypt(std::span<uint8_t> data) {
  for (uint8_t& byte : data) {
    byte ^= KeystreamByte();
    // byte is plaintext by now; the keys must never be fed the ciphertext.
    UpdateKeys(byte);
  }
}

bool TraditionalDecryptor::CheckHeader(std::span<const uint8_t, kHeaderSize> header,
                                       uint8_t check_byte) {
  std::array<uint8_t, kHeaderSize> plain;
  std::copy(header.begin(), header.end(), plain.begin());
  // Decrypts a copy, but still moves the keys past the header.
  Decrypt(plain);
  return plain.back() == check_byte;
}

}  // namespace unzip::crypto
