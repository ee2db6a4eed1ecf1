#pragma once
// A wrong ZipCrypto password passes the one-byte check once in 256 tries;
// the data then fail to decode or to match their CRC-32. For an encrypted
// entry that is far likelier than damage, and it is what the person can
// act on.
#include "engine/entry_name_safety.h"
#include "support/error.h"
#include "zip/zip_entry.h"

namespace unzip {

inline Status BlameWrongPassword(Status status, const ZipEntry& entry) {
  // WinZip AES checks two bytes and authenticates the data: damage is damage there.
  if (status || entry.encryption != Encryption::kTraditional) return status;
  ErrorKind kind = status.error().kind;
  if (kind != ErrorKind::kFormat && kind != ErrorKind::kChecksum) return status;
  return Error{ErrorKind::kPassword,
               "Mot de passe probablement incorrect (données illisibles une fois déchiffrées) : " +
                   PrintableName(entry.name)};
}

}  // namespace unzip
