#pragma once
// Which box the next-field and previous-field keys select, by the boxes'
// order on the page: none selected, the first (next) or the last
// (previous); one selected, the one after or before it, wrapping around;
// several, the last or the first of them. -1 when the page has no box.

#include "PointerArray.h"

// selected: the indices (0 to count - 1) of the selected boxes.
int NextInOrder(int count, const NObj::CArray<int>& selected);
int PreviousInOrder(int count, const NObj::CArray<int>& selected);
