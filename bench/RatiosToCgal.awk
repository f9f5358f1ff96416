# Each method's median thread CPU time per check in BM_ExactDouble's sets (doubles) and
# BM_ExactRandom's (int32, int31), and its ratio to cgal's in the same set and run. Reads Google
# Benchmark's console output:
#   trilab_bench --benchmark_filter='BM_Exact(Double|Random)/' --benchmark_enable_random_interleaving=true \
#       --benchmark_repetitions=10 --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true \
#     | awk -f bench/RatiosToCgal.awk
/^BM_Exact(Double|Random)\/.*_median / {
    split($1, part, "/")
    sub(/_median$/, "", part[3])
    if (!(part[2] in seen)) {
        seen[part[2]] = 1
        order[++sets] = part[2]
    }
    if (!((part[2], part[3]) in cpu))
        methods[part[2]] = methods[part[2]] " " part[3]
    cpu[part[2], part[3]] = $4
}
END {
    for (i = 1; i <= sets; ++i) {
        set = order[i]
        n = split(methods[set], names, " ")
        for (j = 1; j <= n; ++j)
            printf "%-10s %-9s %8.2f ns  %5.2fx cgal\n", set, names[j], cpu[set, names[j]],
                   cpu[set, names[j]] / cpu[set, "cgal"]
    }
}
