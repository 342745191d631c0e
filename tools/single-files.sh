# The browser build's two single files, as the package checks look for them (sourced by check-deb.sh and check-zip.sh).
# single_files WEB_BUILD_DIR: sets `singles` to their names; with no such build (WEB_BUILD_DIR
# empty: not asked for, exit 0; its files missing: not made, exit 77, skipped) ends the check.
single_files() {
  [[ -n $1 ]] || exit 0
  singles=(szkolne-studio.html szkolne-rpg.html)
  local file
  for file in "${singles[@]}"; do
    [[ -f $1/$file ]] || { echo "skipped: $1 has no $file (make web first); the single files are not checked"; exit 77; }
  done
}
