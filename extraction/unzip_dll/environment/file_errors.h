#pragma once
// The classes of OS failure the file system seam tells apart, and the
// French message for each. Each platform maps its own codes onto these.
#include <string>

#include "support/error.h"

namespace unzip {

enum class FileFault {
  kDiskFull,
  kAccessDenied,
  kInUse,
  kLink,
  kExists,
  kNotEmpty,
  kNoMemory,
  kOther
};

inline Error FileError(FileFault fault, const std::string& path, long code) {
  switch (fault) {
    case FileFault::kDiskFull:
      return {ErrorKind::kWrite, "Disque plein : " + path};
    case FileFault::kAccessDenied:
      return {ErrorKind::kWrite, "Accès refusé : " + path};
    case FileFault::kInUse:
      return {ErrorKind::kFileInUse, "Fichier en cours d'utilisation : " + path};
    case FileFault::kLink:
      return {ErrorKind::kUnsafeEntry, "Lien refusé : " + path};
    case FileFault::kExists:
      return {ErrorKind::kWrite, "Existe déjà : " + path};
    case FileFault::kNotEmpty:
      return {ErrorKind::kWrite, "Dossier non vide à la place d'un fichier : " + path};
    case FileFault::kNoMemory:
      return {ErrorKind::kInternal, "Mémoire insuffisante : " + path};
    case FileFault::kOther:
      break;
  }
  return {ErrorKind::kWrite, "Erreur d'écriture (" + std::to_string(code) + ") : " + path};
}

// The user knows a file by its own name, not by the temporary one it had
// while the disk filled up or access was refused.
inline Status NamedAs(Status status, const std::string& internal, const std::string& shown) {
  if (status) return status;
  Error error = status.error();
  if (std::size_t at = error.message.find(internal); at != std::string::npos)
    error.message.replace(at, internal.size(), shown);
  return error;
}

}  // namespace unzip
