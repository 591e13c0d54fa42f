; An icon panel over a picture: the pointer shows the hover images and a
; click picks "start", whose value branches the script. Then a hot spot with
; an image face, a shortcut key (F2) that reaches the system script, and a
; hover region whose hook runs on enter and on leave.
  show_picture 0:4, 0, 0, 0, 0, 255
  grab_area -1, 0, 0, 320, 240          ; the icons take their areas back from this copy
  load_icon_images 0:5
  add_icon_item "start", "start", 1, 255
  add_icon_item "quit", "quit", 2, 255
  start_icons 0
  wait_icons
  icon_result
  G[0] = L[0]
  if L[0] == 1, quit                    ; "if" jumps when false
  hotspot_face 0, 0:6
  add_hotspot 7, 0, 280, 16, 304, 40, 255
  add_shortcut 28, 9                    ; F2 reports 9
  add_icon_color_image_2 "dot", 0, 0, 4, 4, 0xFFFFFF
  add_icon_item_2 "dot", "dot", 5, 0, 2, 237   ; the second set answers the click polls
  add_hover_region 3, 6, 20, 20, 60, 40 ; its hook lies at offset 6 of the system script
  record_resume_point
resume:                                 ; button events come back here
  end_deferred_refresh 0
  hotspots_switch 1
  if G[1] == 9, wait_more
  G[5] = 1
  end
wait_more:
  wait 100
  goto wait_more
quit:
  G[6] = 1
  end
