library(testthat)
library(monofit)
test_check("monofit")
