#include <windows.h>
// wincred.h needs the base Windows types in front of it.
#include <wincred.h>

#include <cstring>

#include "shell/owned.hpp"
#include "shell/windows_text.hpp"
#include "token_store/windows.hpp"

// The token lives in the Windows credential manager as a generic credential whose secret is the
// token in UTF-16LE, the form the manager keeps a password given as text.
namespace commands::token_store {

namespace {

constexpr const wchar_t* kTargetName = L"ORVANE_VPN_SESSION_TOKEN";
constexpr const wchar_t* kUserName = L"vudoruruv";
constexpr std::string_view kErrorPrefix = "Windows Credential Locker error: ";

using CredentialPtr = shell::Owned<CREDENTIALW*, CredFree>;

std::string locker_error(std::uint32_t code) {
  return std::string(kErrorPrefix) + shell::win32::os_error_text(code);
}

}  // namespace

std::expected<bool, std::string> CredentialManagerStore::save(std::string_view token) {
  auto secret = shell::win32::to_utf16(token);
  if (!secret) return std::unexpected(locker_error(secret.error()));
  std::size_t secret_bytes = secret->size() * sizeof(wchar_t);
  // Too long for the API to even describe: the manager could only refuse it.
  if (secret_bytes > MAXDWORD) return false;

  // The API takes writable strings but does not write them.
  std::wstring target(kTargetName);
  std::wstring user(kUserName);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.UserName = user.data();
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  credential.CredentialBlobSize = static_cast<DWORD>(secret_bytes);
  credential.CredentialBlob = secret->empty() ? nullptr : reinterpret_cast<BYTE*>(secret->data());

  // A refusal (the manager's size limit, say) is an answer, not an error.
  return CredWriteW(&credential, 0) != FALSE;
}

std::expected<std::optional<std::string>, std::string> CredentialManagerStore::load() {
  CREDENTIALW* found = nullptr;
  if (!CredReadW(kTargetName, CRED_TYPE_GENERIC, 0, &found)) {
    DWORD code = GetLastError();
    if (code == ERROR_NOT_FOUND) return std::nullopt;
    return std::unexpected(locker_error(code));
  }
  CredentialPtr credential(found);

  // Another program may have written the entry: only whole UTF-16 text is a token.
  if (credential->CredentialBlobSize % sizeof(wchar_t) != 0) {
    return std::unexpected(locker_error(ERROR_INVALID_DATA));
  }
  std::wstring secret(credential->CredentialBlobSize / sizeof(wchar_t), L'\0');
  if (!secret.empty()) {
    std::memcpy(secret.data(), credential->CredentialBlob, credential->CredentialBlobSize);
  }
  auto token = shell::win32::to_utf8(secret);
  if (!token) return std::unexpected(locker_error(token.error()));
  return std::move(*token);
}

std::expected<bool, std::string> CredentialManagerStore::remove() {
  if (CredDeleteW(kTargetName, CRED_TYPE_GENERIC, 0)) return true;
  DWORD code = GetLastError();
  if (code == ERROR_NOT_FOUND) return true;
  return std::unexpected(locker_error(code));
}

}  // namespace commands::token_store
