#pragma once
// The decrypted compressed bytes of an encrypted entry. The password is
// checked at once, from the bytes ahead of the data.
#include <memory>
#include <string_view>

#include "environment/input_file.h"
#include "zip/methods/byte_source.h"
#include "zip/zip_entry.h"

namespace unzip {

// kPassword when `password` is empty or wrong; kFormat when the entry is
// too short for its encryption header. An encrypted empty file written as
// nothing at all opens empty, without a password.
Result<std::unique_ptr<ByteSource>> OpenDecryption(std::shared_ptr<const InputFile> file,
                                                   const ZipEntry& entry,
                                                   std::string_view password);

}  // namespace unzip
