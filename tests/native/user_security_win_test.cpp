/*
 * Checks the security descriptor built for the current user. Its owner is that user, its access
 * list is protected from inheritance, and the list holds exactly one allow entry, for the same
 * user. A second test checks that isCurrentUser rejects the Everyone SID and null.
 */
#include "user_security_win.h"

#include <gtest/gtest.h>

namespace native {
namespace {

TEST(UserSecurity, DescriptorLetsInTheCurrentUserAlone) {
    const SecurityDescriptor descriptor = currentUserOnlyDescriptor();
    ASSERT_TRUE(descriptor);
    ASSERT_FALSE(currentUserSid().empty());

    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted));
    EXPECT_TRUE(isCurrentUser(owner));

    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "would inherit its folder's entries";

    BOOL present = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present);
    // A DACL that is present but null grants all access to everyone.
    ASSERT_NE(dacl, nullptr) << "a null access list lets everyone in";
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    // The entry's SID is stored inline, starting at SidStart.
    EXPECT_TRUE(isCurrentUser(reinterpret_cast<PSID>(&allowed->SidStart)));
}

TEST(UserSecurity, AnotherSidIsNotTheCurrentUser) {
    PSID everyone = nullptr;
    // The world authority with the single sub-authority SECURITY_WORLD_RID builds the Everyone
    // SID.
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    ASSERT_TRUE(
        AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    EXPECT_FALSE(isCurrentUser(everyone));
    // A SID from AllocateAndInitializeSid must be released with FreeSid.
    FreeSid(everyone);
    EXPECT_FALSE(isCurrentUser(nullptr));
}

}  // namespace
}  // namespace native
