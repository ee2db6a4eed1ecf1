#include "environment/secret_wipe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace unzip {
namespace {

// The characters of the string's storage, its spare capacity included,
// read where they are.
template <typename Char>
std::basic_string<Char> Storage(const Char* data, std::size_t capacity) {
  return std::basic_string<Char>(data, capacity);
}

TEST(SecretWipeTest, ClearsEveryByte) {
  std::vector<unsigned char> secret = {'m', 'o', 't', ' ', 'd', 'e', ' ', 'p', 'a', 's', 's', 'e'};
  WipeSecret(secret.data(), secret.size());
  EXPECT_EQ(secret, std::vector<unsigned char>(secret.size(), 0));
}

// A value trimmed or replaced by a shorter one leaves its tail in the spare
// capacity; short strings keep theirs inside the object.
template <typename Char>
void ExpectWholeStorageCleared(std::basic_string<Char> text, std::size_t trimmed_to) {
  text.resize(trimmed_to);
  const Char* storage = text.data();
  const std::size_t capacity = text.capacity();
  ASSERT_NE(Storage(storage, capacity), std::basic_string<Char>(capacity, Char{}));
  WipeSecret(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.data(), storage);  // same storage, now cleared
  EXPECT_EQ(Storage(storage, capacity), std::basic_string<Char>(capacity, Char{}));
}

TEST(SecretWipeTest, StringsLoseTheirSpareCapacityToo) {
  ExpectWholeStorageCleared<char>("a password long enough to live outside the string", 3);
  ExpectWholeStorageCleared<char>("short one", 2);
  ExpectWholeStorageCleared<wchar_t>(L"a password long enough to live outside the string", 0);
  ExpectWholeStorageCleared<wchar_t>(L"court", 1);
}

TEST(SecretWipeTest, SpareCapacityClearedValueKept) {
  std::string text = "first line\nthe rest of a password file";
  text.resize(text.find('\n'));
  const char* storage = text.data();
  const std::size_t capacity = text.capacity();
  WipeSpareCapacity(text);
  EXPECT_EQ(text, "first line");
  EXPECT_EQ(text.data(), storage);
  EXPECT_EQ(Storage(storage, capacity).substr(text.size()),
            std::string(capacity - text.size(), '\0'));
}

TEST(SecretWipeTest, WipeAtExitClearsTheNamedString) {
  std::wstring secret = L"a password long enough to live outside the string object";
  const wchar_t* storage = secret.data();
  const std::size_t capacity = secret.capacity();
  { const WipeAtExit wipe(secret); }
  EXPECT_TRUE(secret.empty());
  EXPECT_EQ(Storage(storage, capacity), std::wstring(capacity, L'\0'));
}

}  // namespace
}  // namespace unzip
