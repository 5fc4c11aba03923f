# Writes SITE/service-worker.js from TEMPLATE: the site's files, and a version made of their
# names and contents. The file is rewritten only when that changes, so browsers see a new
# service worker exactly when the site is new.
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files service-worker.js)
list(SORT files)
set(digest "")
set(listed "'./'")
foreach(name IN LISTS files)
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND digest "${name} ${hash}\n")
  string(APPEND listed ", '${name}'")
endforeach()
string(SHA256 version "${digest}")
string(SUBSTRING ${version} 0 16 KAVRIN_SITE_VERSION)
set(KAVRIN_SITE_FILES ${listed})
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
