' Operator precedence: unary minus above ^ above * / above \ above Mod above + - above & above comparisons above Not And Or Xor Eqv Imp
WScript.Echo 2 + 3 * 4
WScript.Echo -2 ^ 2
WScript.Echo 2 ^ 3 ^ 2
WScript.Echo 2 ^ -1
WScript.Echo 10 - 2 - 3
WScript.Echo 7 \ 2 * 2
WScript.Echo 7 Mod 4 \ 2
WScript.Echo 1 + 2 & 3 + 4
WScript.Echo 1 + 2 = 3
WScript.Echo Not 1 = 2
WScript.Echo True Or False And False
WScript.Echo True Xor True Or True
WScript.Echo False Eqv False Imp False
WScript.Echo 5 - -3
WScript.Echo (2 + 3) * 4
WScript.Echo 10 / 4
WScript.Echo -7 \ 2, -7 Mod 3, 7 Mod -3
WScript.Echo 6 And 3, 6 Or 3, 6 Xor 3, Not 0
WScript.Echo 1 < 2 = True
WScript.Echo &HFF, &H7FFF + 1, &HFFFF, &O17
