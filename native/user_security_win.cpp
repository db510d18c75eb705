/*
 * Reads the process token's user SID and, through SDDL text, builds from it a descriptor that only
 * this user may use; isCurrentUser compares a given owner SID with the same token's user.
 */
#include "user_security_win.h"

#include <sddl.h>

#include <vector>

namespace native {
namespace {

// The TOKEN_USER record of this process, or empty.
std::vector<unsigned char> tokenUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    // The first call only measures: with no buffer it fails and puts the needed size in `size`.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> record(size);
    // Any failure empties the record, which callers take as an unknown user.
    if (size == 0 || !GetTokenInformation(token, TokenUser, record.data(), size, &size)) {
        record.clear();
    }
    CloseHandle(token);
    return record;
}

}  // namespace

std::wstring currentUserSid() {
    const std::vector<unsigned char> record = tokenUser();
    if (record.empty()) {
        return {};
    }
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(record.data())->User.Sid,
                                &text)) {
        return {};
    }
    // The text is copied before the system's buffer is freed.
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

SecurityDescriptor currentUserOnlyDescriptor() {
    const std::wstring sid = currentUserSid();
    if (sid.empty()) {
        return nullptr;
    }
    // Owner the user; protected DACL (nothing inherited) with one entry: all access for the
    // user, inherited by whatever is created inside.
    const std::wstring sddl = L"O:" + sid + L"D:P(A;OICI;GA;;;" + sid + L")";
    // The system allocates the descriptor; the SecurityDescriptor's deleter frees it again with
    // LocalFree.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return nullptr;
    }
    return SecurityDescriptor(descriptor);
}

bool isCurrentUser(PSID owner) {
    const std::vector<unsigned char> record = tokenUser();
    // An unreadable token matches no owner, so the answer is then false.
    return !record.empty() && owner != nullptr && IsValidSid(owner) &&
           EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(record.data())->User.Sid);
}

}  // namespace native
