music/a.ogg
  music/b.ogg
	c.ogg
d.ogg