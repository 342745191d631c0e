// The functions the game's wasm takes from the page, which web/page/game.js gives
// it when it loads: named here only so that the linker knows they come from
// outside the game (it builds no JavaScript of its own for the game).
mergeInto(LibraryManager.library, {
  output: function() {},
  clear: function() {},
  seed: function() {},
  now: function() {},
  sleep: function() {},
  read_line: function() {},
  wait_key: function() {},
  storage: function() {},
  notice: function() {},
  speed: function() {},
  story: function() {},
  problem: function() {},
});
