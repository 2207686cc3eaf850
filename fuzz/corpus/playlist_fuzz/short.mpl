x


y.ogg
