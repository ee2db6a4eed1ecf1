#pragma once
// The bridge to the UnZip library: the driver that lays the options into the
// library's records and runs one extraction, and the five callbacks through
// which the library reports back while it runs.
#include <cstdint>
#include <string>

#include "unzip32.h"

namespace nimbal {

// Clears the run state, calls UzpVersion2 then Wiz_SingleEntryUnzip once
// each, sets UpdateFailed from the code and returns it. A failure (library
// or entry missing) is thrown as nimbal::Failure before UpdateFailed is
// written; nothing after the failing step runs.
int32_t VBUnzip(const std::wstring& sZipFileName, const std::wstring& sExtractDir,
                int16_t bExtractNewer, int16_t bSpaceToUnderScore, int16_t bPromptOverwrite,
                int16_t iMessageLevel, int16_t bWriteToStdOut, int16_t bTestZip,
                int16_t zExtractList, int16_t bExtractOnlyNewer, int16_t bDisplayComment,
                int16_t bHonorDirectories, int16_t bOverWriteFiles, int16_t bConvertCRtoCRLF,
                int16_t bVerbose, int16_t bCaseSensitive, int16_t zPrivilege);

// The callbacks. They never throw: a failing statement is skipped.
int32_t UZ_CALL UZDLLPrnt(char* text, int32_t length) noexcept;
int32_t UZ_CALL UZDLLPass(char* buffer, int32_t size, char* prompt, char* entry_name) noexcept;
int32_t UZ_CALL UZDLLRep(char* file_name) noexcept;
int32_t UZ_CALL UZDLLServ(char* entry_name, uint32_t uncompressed_size) noexcept;
void UZ_CALL UZReceiveDLLMessage(uint32_t uncompressed_size, uint32_t compressed_size,
                                 uint32_t compression_factor, uint32_t month, uint32_t day,
                                 uint32_t year, uint32_t hour, uint32_t minute, char reserved,
                                 char* entry_name, char* method_name, uint32_t crc32,
                                 char encrypted) noexcept;

// Lays `piece` over `text` from `position` (counted from 1), at most `width`
// characters, never growing the text. A position beyond the end leaves the
// text as it is.
std::wstring RemplaceChaine(std::wstring text, const std::wstring& piece, int32_t position,
                            int32_t width);

// The address of a procedure, unchanged; every callback slot is filled
// through it.
template <typename Procedure>
constexpr Procedure CallbackAddress(Procedure procedure) noexcept {
  return procedure;
}

}  // namespace nimbal
