// Reading physical memory through the simulated section: page-aligned
// views, one view at a time, and everything released.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hardware/smbios/physical_memory.h"
#include "platform/sim/firmware/station_firmware.h"
#include "platform/sim/station.h"
#include "station_fixture.h"

namespace {

using Vurn::Hardware::CPhysicalMemory;

// The simulated user must be an administrator or OpenSection fails; the patch puts five known
// bytes at 0x00123456, in the middle of a page.
class PhysicalMemory : public StationFixture {
 protected:
  PhysicalMemory() {
    station().isAdministrator = true;
    station().firmware.memoryPatches[0x00123456u] = {'h', 'e', 'l', 'l', 'o'};
  }
  static HMODULE Ntdll() { return GetModuleHandleA("ntdll.dll"); }
};

TEST_F(PhysicalMemory, MapsWholePagesAroundTheRequest) {
  CPhysicalMemory memory(Ntdll());
  ASSERT_TRUE(memory.OpenSection());
  EXPECT_EQ(station().openHandles, 1);
  std::uint32_t address = 0x00123456u;
  std::size_t size = 0x100;
  ASSERT_TRUE(memory.MapView(address, size));
  // The address is rounded down to its page, and the size grows to cover what was skipped: offset
  // 0x456 plus 0x100 is 0x556, which fits one page.
  EXPECT_EQ(address, 0x00123000u);
  EXPECT_EQ(size, 0x1000u);
  // A second view replaces the first.
  address = 0x00123FF0u;
  size = 0x20;
  ASSERT_TRUE(memory.MapView(address, size));
  EXPECT_EQ(address, 0x00123000u);
  // Offset 0xFF0 plus 0x20 is 0x1010, which runs 0x10 bytes into the next page, so two pages are
  // mapped.
  EXPECT_EQ(size, 0x2000u);
  // The section and one view; a first view left mapped would make this three.
  EXPECT_EQ(station().openHandles, 2);
}

TEST_F(PhysicalMemory, ReadRangeCopiesFromTheOffsetWithinTheView) {
  CPhysicalMemory memory(Ntdll());
  std::vector<std::uint8_t> out(8, 0xEE);
  // The 0x456 counts from the start of the page-aligned view, not from the requested address. The
  // caller need not call OpenSection beforehand.
  ASSERT_TRUE(memory.ReadRange(0x00123456u, out.data(), out.size(), 0x456));
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 5), (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(out[5], 0);
  // An offset beyond the view has nothing to copy.
  EXPECT_FALSE(memory.ReadRange(0x00123456u, out.data(), out.size(), 0x2000));
}

TEST_F(PhysicalMemory, FailsWithoutTheSectionOrItsFunctions) {
  {
    CPhysicalMemory memory(nullptr);
    EXPECT_FALSE(memory.OpenSection());
  }
  station().isAdministrator = false;
  {
    CPhysicalMemory memory(Ntdll());
    EXPECT_FALSE(memory.OpenSection());
    std::uint32_t address = 0xF0000;
    std::size_t size = 0x10000;
    EXPECT_FALSE(memory.MapView(address, size));
  }
}

}  // namespace
