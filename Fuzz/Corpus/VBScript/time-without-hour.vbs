x = CDate(":1:2")
