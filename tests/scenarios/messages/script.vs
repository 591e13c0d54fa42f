; A framed message window over a picture: two typed pages with click
; waits, a padded number, a two-way choice answered from the keyboard, a
; reply that depends on it, and the first page shown again from the
; backlog. The text goes into the mask plane (text mode 2); each block
; starts with a new page, which clears the window's text.
  fill_color_table 15, 0xFFFFFF, 1, 0x101830, 255
  show_picture 0:4, 0, 0, 0, 0, 255
  add_message_window 24, 168, 17, 2, 16, 22
  open_message_window 1, 1
  show_picture 0:5, 0, 0, 0, 0, 255      ; the window's panel, under the saved area
  show_message
  .msg 23, 10(2), 11(1), 2(15), 3(1), 9(1), 8(2),
       "こんにちは。メッセージの", 20, "表示を試します。", 21, 255
  set_number_width 5
  L[40] = 123
  show_message
  .msg 23, "番号は", 1(L[40]), "です。", 21, 255
  clear_window_area 1, 255, 255          ; the choice's lines start on a clean window
  begin_choice 1, 0, 0, 0, 0, chosen
  .choice always, "はい", "いいえ"
  .choice end
chosen:
  G[0] = L[0]
  select_message_window 1, 1             ; the choice made record 0 two lines high
  show_picture 0:5, 0, 0, 0, 0, 255      ; the panel again, without the highlight
  if L[0] == 1, other                    ; "if" jumps when false
  show_message
  .msg 23, "「はい」を選びました。", 21, 255
  goto again
other:
  show_message
  .msg 23, "「いいえ」を選びました。", 21, 255
again:
  clear_window_area 1, 255, 255
  select_message_window 1, 1
  replay_backlog 2                       ; the first page
  wait 30
  end
