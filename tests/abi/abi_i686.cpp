// Compiled for 32-bit Windows only: the public records keep the 32-bit layout that
// game programs were built against.
#include "braxo/braxo.h"

// Checks record sizes and field offsets while compiling, so a mismatch stops the build and there
// is nothing to run. A size reveals a member added or removed, and an offset reveals a reordering
// that leaves the size alone. The numbers assume four-byte pointers, which this first check states
// in plain words.
static_assert(sizeof(void*) == 4, "compile this check for i686");

static_assert(sizeof(BX_DateTime) == 16, "BX_DateTime");
static_assert(offsetof(BX_DateTime, weekday) == 8, "BX_DateTime::weekday");
static_assert(offsetof(BX_DateTime, day_of_year) == 12, "BX_DateTime::day_of_year");

// A table of sixteen four-byte function pointers, 64 bytes, with slot 15 last at offset 60. A slot
// inserted earlier would make existing programs call the wrong function, so the middle and the end
// are both pinned.
static_assert(sizeof(BX_ThreadingInterface) == 16 * 4, "BX_ThreadingInterface");
static_assert(offsetof(BX_ThreadingInterface, BX_Threading_ScheduleJob) == 8 * 4, "slot 8");
static_assert(offsetof(BX_ThreadingInterface, BX_Threading_Yield) == 15 * 4, "slot 15");

static_assert(sizeof(BX_DataBuffer) == 16, "BX_DataBuffer");
static_assert(offsetof(BX_DataBuffer, size) == 8, "BX_DataBuffer::size");
static_assert(offsetof(BX_DataBuffer, total_size) == 12, "BX_DataBuffer::total_size");
static_assert(sizeof(BX_StringList) == 8, "BX_StringList");

// Offsets 4 and 8 in a record of 12 bytes leave four bytes for each time, so a 64-bit time type
// would fail here.
static_assert(sizeof(BX_FileInfo) == 12, "BX_FileInfo");
static_assert(offsetof(BX_FileInfo, modification_time) == 4, "BX_FileInfo::modification_time");
static_assert(offsetof(BX_FileInfo, access_time) == 8, "BX_FileInfo::access_time");
static_assert(sizeof(BX_FileHandle) == 12, "BX_FileHandle");
static_assert(offsetof(BX_FileHandle, size) == 4, "BX_FileHandle::size");
static_assert(offsetof(BX_FileHandle, file) == 8, "BX_FileHandle::file");
// 21 slots make 84 bytes, and slot 20 at offset 80 is the last.
static_assert(sizeof(BX_FileSystemInterface) == 21 * 4, "BX_FileSystemInterface");
static_assert(offsetof(BX_FileSystemInterface, BX_FileSystem_FileExists) == 6 * 4, "slot 6");
static_assert(offsetof(BX_FileSystemInterface, BX_FileSystem_OpenFile) == 14 * 4, "slot 14");
static_assert(offsetof(BX_FileSystemInterface, BX_FileSystem_WriteFile) == 20 * 4, "slot 20");

static_assert(sizeof(BX_VideoParameters) == 104, "BX_VideoParameters");
static_assert(offsetof(BX_VideoParameters, frame_time) == 12, "BX_VideoParameters::frame_time");
static_assert(offsetof(BX_VideoParameters, command_line) == 20, "BX_VideoParameters::command_line");
static_assert(offsetof(BX_VideoParameters, locale) == 24, "BX_VideoParameters::locale");
static_assert(offsetof(BX_VideoParameters, exit_requested) == 28, "BX_VideoParameters::exit_requested");
static_assert(offsetof(BX_VideoParameters, reference_width) == 32, "BX_VideoParameters::reference_width");
static_assert(offsetof(BX_VideoParameters, reference_height) == 36, "BX_VideoParameters::reference_height");
// The video parameters are embedded by value: 248 plus their 104 bytes gives 352, where init
// starts. Growing them by four bytes would move init to 356 and every later member with it. The
// event member at 368 closes the record at 372.
static_assert(sizeof(BX_ProgramInterface) == 372, "BX_ProgramInterface");
static_assert(offsetof(BX_ProgramInterface, id) == 4, "BX_ProgramInterface::id");
static_assert(offsetof(BX_ProgramInterface, developer_name) == 180, "BX_ProgramInterface::developer_name");
static_assert(offsetof(BX_ProgramInterface, bx) == 244, "BX_ProgramInterface::bx");
static_assert(offsetof(BX_ProgramInterface, video) == 248, "BX_ProgramInterface::video");
static_assert(offsetof(BX_ProgramInterface, init) == 352, "BX_ProgramInterface::init");
static_assert(offsetof(BX_ProgramInterface, event) == 368, "BX_ProgramInterface::event");
