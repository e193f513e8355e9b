/*
 * Both queries go through Once with an empty argument, so the slot's address alone tells their
 * kept bool answers apart within a call.
 */
#include "request/call_platform.h"

#include "platform/shadow_stacks.h"
#include "platform/system_library.h"

namespace Vurn::Request {
namespace {

const Slot kWow64{"wow64 process"};
const Slot kShadowStacks{"user shadow stacks"};

}  // namespace

bool ProcessIsWow64(Call* call) { return Once(call, kWow64, Vurn::Platform::ProcessIsWow64); }

bool UserShadowStacksOn(Call* call) { return Once(call, kShadowStacks, Vurn::Platform::UserShadowStacksOn); }

}  // namespace Vurn::Request
