# The SEARCH tab: a 10,000-registration answer until the first rows are shown.
add_executable(bench_search_first_rows search_first_rows.cpp)
target_link_libraries(bench_search_first_rows PRIVATE tallivo-app tallivo-appplugin tallivo_warnings)
