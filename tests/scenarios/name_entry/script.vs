; The name-entry keyboard over a plain picture, its text in colour 0: the
; player lights a cell, clicks か, the voiced sign and な, then the end key.
; The picture is in the saved buffer too, where the name's area is cleared
; from. The script takes the name's end in G[0] and waits before it ends.
  fill_color_table 0, 0x183050, 255
  show_picture 0:4, 1, 0, 0, 0, 255
  show_picture 0:4, 0, 0, 0, 0, 255
  name_entry
  G[0] = 1
  wait 100
  end
