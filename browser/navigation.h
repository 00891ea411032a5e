// The cursor bar, the scroll-position mark and the navigation commands.
#pragma once
#include <cstdint>

namespace browser {

extern uint8_t barRow;                  // window row the bar was last drawn on
extern uint8_t barSavedAttributes[50];  // that row's own attributes, columns 2..51
extern uint8_t scrollMarkCell;          // mark at column 52, screen row 7 + scrollMarkCell (0..11)

void SaveBarRow();
void RestoreBarRow();
void DrawCursorBar();
void RepaintList();
void UpdateScrollIndicator();

void CursorUp();
void CursorDown();
void PageUp();
void PageDown();
void GoFirst();
void GoLast();

}  // namespace browser
