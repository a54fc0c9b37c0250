# The memory a fit needs at its peak, checked before anything large is made,
# and allocation failures turned into errors that say what happened.

# Bytes at the peak of a fit of n observations on M columns storing S draws
# per chain, `together` chains at a time in this machine's processes. While
# a chain runs, the design lives as the basis X, its centred copy, and per
# running chain the transposed copy, the copy .C makes of it and the
# sampler's column-major copy: 8 n M bytes each. Two more stand for the
# temporaries of building and checking the basis (measured: a whole fit
# peaks at 5.7 designs for n = 1e5, M = 93, and at 6.3 for n = 4e4). A chain's draws are 12 M + 48
# bytes each, held about three times while they are returned and stacked.
# The vectors of length n (data, residuals, fitted values) add a few more.
# These are the exact sampler's copies; the fast engine makes fewer (its
# sweep works on the columns' cross-products), so for it this is a bound.
fit_memory <- function(n, M, S, chains, together = 1) {
  design <- 8 * n * M
  design * (4 + 3 * together) + 3 * chains * S * (12 * M + 48) + 96 * n
}

# Refuses a fit that cannot return its draws through .C (2^31 - 1 values per
# vector) or whose peak is beyond the memory available.
check_memory <- function(S, M, chains, n, together = 1) {
  if (S * M > .Machine$integer.max)
    stop(sprintf("iter, thin: %.0f stored draws of %d coefficients exceed the 2^31 - 1 values one chain can return; raise thin or lower iter",
                 S, M), call. = FALSE)
  need <- fit_memory(n, M, S, chains, together)
  avail <- available_memory()
  if (!is.na(avail) && need > avail) {
    design <- fit_memory(n, M, 0, 0, together)
    what <- if (design > need / 2)
      sprintf("the %d x %d design and its copies take %.1f GB of it; lower M, fit a subsample or fewer chains at once (cores)",
              n, M, design / 2^30)
    else "most of it is the stored draws; raise thin or lower iter"
    stop(sprintf("chains, iter, thin, M: the fit needs about %.1f GB at its peak, more than the %.1f GB of memory available; %s",
                 need / 2^30, avail / 2^30, what), call. = FALSE)
  }
}

# The memory this process can still take, in bytes: the least of what the
# system has available, what the cgroup (a container's limit) leaves, and
# what the address-space limit (ulimit -v) leaves. NA where none is known.
available_memory <- function() {
  # file.exists() first: a warning caught from file() would leave its
  # connection open.
  read <- function(file) if (!file.exists(file)) character(0) else
    tryCatch(suppressWarnings(readLines(file, warn = FALSE)),
             error = function(e) character(0))
  kb <- function(lines, key) {
    line <- grep(paste0("^", key, ":"), lines, value = TRUE)
    if (length(line)) as.numeric(gsub("[^0-9]", "", line[1])) * 1024 else NA_real_
  }
  avail <- kb(read("/proc/meminfo"), "MemAvailable")
  limit <- suppressWarnings(as.numeric(read("/sys/fs/cgroup/memory.max")))
  used <- suppressWarnings(as.numeric(read("/sys/fs/cgroup/memory.current")))
  if (length(limit) == 1L && length(used) == 1L && !is.na(limit) && !is.na(used))
    avail <- min(avail, limit - used, na.rm = TRUE)
  # The soft limit, in bytes ("unlimited" reads as NA).
  line <- grep("^Max address space", read("/proc/self/limits"), value = TRUE)
  as_limit <- if (length(line))
    suppressWarnings(as.numeric(strsplit(sub("^Max address space +", "", line[1]),
                                         " +")[[1]][1]))
  if (length(as_limit) == 1L && !is.na(as_limit))
    avail <- min(avail, as_limit - kb(read("/proc/self/status"), "VmSize"),
                 na.rm = TRUE)
  avail
}

# Evaluates `expr`, turning a failed allocation (R's "cannot allocate", the
# native code's std::bad_alloc) into an error that says that memory ran out
# and what to lower.
with_memory_errors <- function(expr, what) {
  tryCatch(expr, error = function(e) {
    msg <- conditionMessage(e)
    if (!grepl("cannot allocate|bad_alloc|memory exhausted|vector memory", msg))
      stop(e)
    stop(sprintf("memory: %s ran out of memory (%s); lower n or M, or free memory",
                 what, sub("\n$", "", msg)), call. = FALSE)
  })
}

# How many chains run at once in this machine's processes: forked children
# share it, a cluster's or a plan's workers may not.
chains_together <- function(cores, chains) {
  if (is.numeric(cores) && length(cores) == 1L && !is.na(cores))
    min(cores, chains) else 1
}

# X less its column means, column by column: the same values as sweep(),
# without its second n x M array.
centre_columns <- function(X, means) {
  for (k in seq_along(means)) X[, k] <- X[, k] - means[k]
  X
}
