#include "views/z80names.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace views {

namespace {

struct Routine {
  uint16_t address;
  std::string_view name;
};

// The 48K ROM's routines that programs call, at the addresses "The Complete
// Spectrum ROM Disassembly" (Ian Logan and Frank O'Hara, Melbourne House,
// 1983) gives them; each name says what the routine does. Then TR-DOS's
// entry points that programs use, at 0x3D00..0x3D2F where the 48K ROM keeps
// its character set (nothing calls into that): 15616 starts TR-DOS's command
// line, 15619 runs the TR-DOS command in the BASIC statement after it
// (RANDOMIZE USR 15619: REM : LOAD "boot"), 15635 runs the disk function
// numbered in register C, and 15663 is a RET that, with an address pushed,
// jumps to that address in the TR-DOS ROM (its manual's machine code
// chapter; every TR-DOS program that loads by itself calls them).
// Sorted by address.
constexpr Routine routines[] = {
    {0x0000, "StartComputer"},       // START: what a reset runs
    {0x0008, "ReportError"},         // RST 0x08, ERROR-1
    {0x0010, "PrintCharacter"},      // RST 0x10, PRINT-A-1
    {0x0018, "CurrentCharacter"},    // RST 0x18, GET-CHAR
    {0x0020, "NextCharacter"},       // RST 0x20, NEXT-CHAR
    {0x0028, "Calculator"},          // RST 0x28, FP-CALC
    {0x0030, "MakeSpaces"},          // RST 0x30, BC-SPACES
    {0x0038, "FrameInterrupt"},      // MASK-INT: the clock and the keyboard
    {0x0066, "NmiHandler"},          // the non-maskable interrupt
    {0x028E, "ScanKeyboard"},        // KEY-SCAN
    {0x02BF, "ReadKeyboard"},        // KEYBOARD: LAST_K from the keys
    {0x03B5, "Beeper"},              // BEEPER: HL period, DE cycles
    {0x03F8, "BeepCommand"},         // BEEP
    {0x04C2, "SaveBytes"},           // SA-BYTES: IX start, DE length, A flag
    {0x0556, "LoadBytes"},           // LD-BYTES: IX start, DE length, A flag, carry load
    {0x0605, "SaveLoadCommand"},     // SAVE-ETC: SAVE, LOAD, VERIFY, MERGE
    {0x0802, "LoadBlock"},           // LD-BLOCK
    {0x0970, "SaveControl"},         // SA-CONTRL
    {0x09F4, "PrintOut"},            // PRINT-OUT: the screen channel's output
    {0x0C0A, "PrintMessage"},        // PO-MSG: message A of the table at DE
    {0x0D4D, "TemporaryColours"},    // TEMPS
    {0x0D6B, "ClearScreen"},         // CLS
    {0x0D6E, "ClearLowerScreen"},    // CLS-LOWER
    {0x0DAF, "ClearWholeDisplay"},   // CL-ALL
    {0x0DD9, "SetPrintPosition"},    // CL-SET
    {0x0DFE, "ScrollScreen"},        // CL-SC-ALL
    {0x0E00, "ScrollLines"},         // CL-SCROLL
    {0x0E44, "ClearLines"},          // CL-LINE
    {0x0E88, "LineAttributes"},      // CL-ATTR
    {0x0E9B, "LineAddress"},         // CL-ADDR
    {0x0EAC, "CopyCommand"},         // COPY
    {0x0F2C, "Editor"},              // EDITOR
    {0x10A8, "KeyboardInput"},       // KEY-INPUT: the keyboard channel's input
    {0x11B7, "NewCommand"},          // NEW
    {0x12A2, "MainExecution"},       // MAIN-EXEC
    {0x15D4, "WaitKey"},             // WAIT-KEY
    {0x15DE, "WaitForKey"},          // WAIT-KEY1: a key from the current channel
    {0x15E6, "ChannelInput"},        // INPUT-AD
    {0x15EF, "PrintDigit"},          // OUT-CODE
    {0x15F2, "ChannelOutput"},       // PRINT-A-2
    {0x1601, "OpenChannel"},         // CHAN-OPEN: stream A
    {0x1615, "ChannelFlags"},        // CHAN-FLAG
    {0x1652, "MakeOneSpace"},        // ONE-SPACE
    {0x1655, "MakeRoom"},            // MAKE-ROOM
    {0x16B0, "ClearEditArea"},       // SET-MIN
    {0x1795, "AutoList"},            // AUTO-LIST
    {0x1855, "PrintBasicLine"},      // OUT-LINE
    {0x196E, "FindLine"},            // LINE-ADDR
    {0x19E5, "ReclaimFrom"},         // RECLAIM-1
    {0x19E8, "Reclaim"},             // RECLAIM-2
    {0x1A1B, "PrintNumber"},         // OUT-NUM-1
    {0x1E94, "StackToByte"},         // FIND-INT1
    {0x1E99, "StackToWord"},         // FIND-INT2
    {0x1EA1, "RunCommand"},          // RUN
    {0x1EAC, "ClearCommand"},        // CLEAR
    {0x1F3A, "PauseCommand"},        // PAUSE
    {0x1F54, "TestBreak"},           // BREAK-KEY
    {0x203C, "PrintString"},         // PR-STRING: BC bytes from DE
    {0x2294, "SetBorder"},           // BORDER
    {0x22AA, "PixelAddress"},        // PIXEL-ADD
    {0x22CB, "PointPixel"},          // POINT-SUB
    {0x22DC, "PlotCommand"},         // PLOT
    {0x22E5, "PlotPixel"},           // PLOT-SUB: the pixel at C, B
    {0x2307, "StackToBC"},           // STK-TO-BC
    {0x2314, "StackToA"},            // STK-TO-A
    {0x2320, "CircleCommand"},       // CIRCLE
    {0x2382, "DrawCommand"},         // DRAW
    {0x24B7, "DrawLine"},            // DRAW-LINE
    {0x2BF1, "StackFetch"},          // STK-FETCH
    {0x2D28, "StackA"},              // STACK-A
    {0x2D2B, "StackBC"},             // STACK-BC
    {0x2D3B, "IntegerToFloat"},      // INT-TO-FP
    {0x2DA2, "FloatToBC"},           // FP-TO-BC
    {0x2DD5, "FloatToA"},            // FP-TO-A
    {0x2DE3, "PrintFloat"},          // PRINT-FP
    {0x335B, "Calculate"},           // CALCULATE
    {0x3D00, "TrdosStart"},          // TR-DOS: 15616
    {0x3D03, "TrdosBasicCommand"},   // TR-DOS: 15619
    {0x3D13, "TrdosFunction"},       // TR-DOS: 15635, C the function
    {0x3D2F, "TrdosJumpToStacked"},  // TR-DOS: 15663
};

struct Variable {
  uint16_t address;
  uint8_t size;
  std::string_view name;
};

// The system variables, from the ZX Spectrum BASIC Programming manual
// (chapter 25): where each starts and how many bytes it takes, its name
// with _ for the manual's blank. 23681 and 23728 are unused, named for
// what they are. Sorted by address, each next to the one before.
constexpr Variable variables[] = {
    {0x5C00, 8, "KSTATE"}, {0x5C08, 1, "LAST_K"},   {0x5C09, 1, "REPDEL"},   {0x5C0A, 1, "REPPER"},
    {0x5C0B, 2, "DEFADD"}, {0x5C0D, 1, "K_DATA"},   {0x5C0E, 2, "TVDATA"},   {0x5C10, 38, "STRMS"},
    {0x5C36, 2, "CHARS"},  {0x5C38, 1, "RASP"},     {0x5C39, 1, "PIP"},      {0x5C3A, 1, "ERR_NR"},
    {0x5C3B, 1, "FLAGS"},  {0x5C3C, 1, "TV_FLAG"},  {0x5C3D, 2, "ERR_SP"},   {0x5C3F, 2, "LIST_SP"},
    {0x5C41, 1, "MODE"},   {0x5C42, 2, "NEWPPC"},   {0x5C44, 1, "NSPPC"},    {0x5C45, 2, "PPC"},
    {0x5C47, 1, "SUBPPC"}, {0x5C48, 1, "BORDCR"},   {0x5C49, 2, "E_PPC"},    {0x5C4B, 2, "VARS"},
    {0x5C4D, 2, "DEST"},   {0x5C4F, 2, "CHANS"},    {0x5C51, 2, "CURCHL"},   {0x5C53, 2, "PROG"},
    {0x5C55, 2, "NXTLIN"}, {0x5C57, 2, "DATADD"},   {0x5C59, 2, "E_LINE"},   {0x5C5B, 2, "K_CUR"},
    {0x5C5D, 2, "CH_ADD"}, {0x5C5F, 2, "X_PTR"},    {0x5C61, 2, "WORKSP"},   {0x5C63, 2, "STKBOT"},
    {0x5C65, 2, "STKEND"}, {0x5C67, 1, "BREG"},     {0x5C68, 2, "MEM"},      {0x5C6A, 1, "FLAGS2"},
    {0x5C6B, 1, "DF_SZ"},  {0x5C6C, 2, "S_TOP"},    {0x5C6E, 2, "OLDPPC"},   {0x5C70, 1, "OSPPC"},
    {0x5C71, 1, "FLAGX"},  {0x5C72, 2, "STRLEN"},   {0x5C74, 2, "T_ADDR"},   {0x5C76, 2, "SEED"},
    {0x5C78, 3, "FRAMES"}, {0x5C7B, 2, "UDG"},      {0x5C7D, 2, "COORDS"},   {0x5C7F, 1, "P_POSN"},
    {0x5C80, 1, "PR_CC"},  {0x5C81, 1, "UNUSED_1"}, {0x5C82, 2, "ECHO_E"},   {0x5C84, 2, "DF_CC"},
    {0x5C86, 2, "DFCCL"},  {0x5C88, 2, "S_POSN"},   {0x5C8A, 2, "SPOSNL"},   {0x5C8C, 1, "SCR_CT"},
    {0x5C8D, 1, "ATTR_P"}, {0x5C8E, 1, "MASK_P"},   {0x5C8F, 1, "ATTR_T"},   {0x5C90, 1, "MASK_T"},
    {0x5C91, 1, "P_FLAG"}, {0x5C92, 30, "MEMBOT"},  {0x5CB0, 2, "UNUSED_2"}, {0x5CB2, 2, "RAMTOP"},
    {0x5CB4, 2, "P_RAMT"},
};

// The calculator's operations 0x00..0x3D, named as "The Complete Spectrum
// ROM Disassembly" names them (its table of the calculator's literals).
constexpr std::array<std::string_view, 0x3E> operations = {
    "jump-true", "exchange",  "delete",   "subtract", "multiply",  "division",  "to-power", "or",       "no-&-no",
    "no-l-eql",  "no-gr-eq",  "nos-neql", "no-grtr",  "no-less",   "nos-eql",   "addition", "str-&-no", "str-l-eql",
    "str-gr-eq", "strs-neql", "str-grtr", "str-less", "strs-eql",  "strs-add",  "val$",     "usr-$",    "read-in",
    "negate",    "code",      "val",      "len",      "sin",       "cos",       "tan",      "asn",      "acs",
    "atn",       "ln",        "exp",      "int",      "sqr",       "sgn",       "abs",      "peek",     "in",
    "usr-no",    "str$",      "chr$",     "not",      "duplicate", "n-mod-m",   "jump",     "stk-data", "dec-jr-nz",
    "less-0",    "greater-0", "end-calc", "get-argt", "truncate",  "fp-calc-2", "e-to-fp",  "re-stack",
};
// 0x80 + N: the series generator with N constants; 0xA0..0xA4 the constants
// the ROM keeps; 0xC0 + N and 0xE0 + N store to and fetch from memory N.
constexpr std::array<std::string_view, 32> seriesNames = {
    "series-00", "series-01", "series-02", "series-03", "series-04", "series-05", "series-06", "series-07",
    "series-08", "series-09", "series-0A", "series-0B", "series-0C", "series-0D", "series-0E", "series-0F",
    "series-10", "series-11", "series-12", "series-13", "series-14", "series-15", "series-16", "series-17",
    "series-18", "series-19", "series-1A", "series-1B", "series-1C", "series-1D", "series-1E", "series-1F",
};
constexpr std::array<std::string_view, 5> constantNames = {"stk-zero", "stk-one", "stk-half", "stk-pi/2", "stk-ten"};
constexpr std::array<std::string_view, 6> storeNames = {"st-mem-0", "st-mem-1", "st-mem-2",
                                                        "st-mem-3", "st-mem-4", "st-mem-5"};
constexpr std::array<std::string_view, 6> fetchNames = {"get-mem-0", "get-mem-1", "get-mem-2",
                                                        "get-mem-3", "get-mem-4", "get-mem-5"};

// The reports, as the ROM's message table (0x1391) holds them and the
// manual's appendix B lists them: byte N after RST 0x08 is report N + 1.
constexpr std::array<std::string_view, 0x1B> reports = {
    "1 NEXT without FOR",     "2 Variable not found", "3 Subscript wrong",      "4 Out of memory",
    "5 Out of screen",        "6 Number too big",     "7 RETURN without GOSUB", "8 End of file",
    "9 STOP statement",       "A Invalid argument",   "B Integer out of range", "C Nonsense in BASIC",
    "D BREAK - CONT repeats", "E Out of DATA",        "F Invalid file name",    "G No room for line",
    "H STOP in INPUT",        "I FOR without NEXT",   "J Invalid I/O device",   "K Invalid colour",
    "L BREAK into program",   "M RAMTOP no good",     "N Statement lost",       "O Invalid stream",
    "P FN without DEF",       "Q Parameter error",    "R Tape loading error",
};

}  // namespace

std::string_view RoutineName(uint16_t address) {
  const Routine* found = std::lower_bound(std::begin(routines), std::end(routines), address,
                                          [](const Routine& routine, uint16_t at) { return routine.address < at; });
  return found != std::end(routines) && found->address == address ? found->name : std::string_view();
}

std::optional<SystemVariablePlace> SystemVariableAt(uint16_t address) {
  for (const Variable& variable : variables) {
    if (address >= variable.address && address < variable.address + variable.size) {
      return SystemVariablePlace{variable.name, variable.address, static_cast<uint16_t>(address - variable.address)};
    }
  }
  return std::nullopt;
}

std::string_view CalculatorOperation(uint8_t code) {
  if (code < operations.size()) return operations[code];
  uint8_t parameter = code & 0x1F;
  switch (code & 0xE0) {
    case 0x80: return seriesNames[parameter];
    case 0xA0: return parameter < constantNames.size() ? constantNames[parameter] : std::string_view();
    case 0xC0: return parameter < storeNames.size() ? storeNames[parameter] : std::string_view();
    case 0xE0: return parameter < fetchNames.size() ? fetchNames[parameter] : std::string_view();
    default: return {};
  }
}

std::string_view ReportText(uint8_t code) {
  if (code == 0xFF) return "0 OK";
  return code < reports.size() ? reports[code] : std::string_view();
}

}  // namespace views
