# Writes the sample data taken from R's "datasets" package as plain CSV
# (header row, comma separator, "." decimal point) into samples/data/.
#
#   Rscript samples/tools/export_r_datasets.R samples/data
#
# The files are kept in the repository, so the build does not need R; run
# this again only to check or remake them (the output is the same on any R of
# version 4 or later).
args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) > 0) args[1] else "samples/data"

write <- function(frame, file) {
  write.csv(frame, file.path(out, file), row.names = FALSE, quote = FALSE)
}

# One row per case of a table of counts (a data frame with a column of counts).
expand <- function(counts, weight) {
  rows <- rep(seq_len(nrow(counts)), counts[[weight]])
  expanded <- counts[rows, setdiff(names(counts), weight), drop = FALSE]
  rownames(expanded) <- NULL
  expanded
}

# Function finding.
write(data.frame(girth = trees$Girth, height = trees$Height, volume = trees$Volume), "trees.csv")
write(data.frame(air_flow = stackloss$Air.Flow, water_temp = stackloss$Water.Temp,
                 acid_conc = stackloss$Acid.Conc., stack_loss = stackloss$stack.loss), "stackloss.csv")
# Function finding (mpg) and classification (am): the car names are left out.
write(mtcars, "mtcars.csv")

# Classification: the two species that overlap, versicolor (0) and virginica (1).
two <- iris[iris$Species != "setosa", ]
write(data.frame(sepal_length = two$Sepal.Length, sepal_width = two$Sepal.Width,
                 petal_length = two$Petal.Length, petal_width = two$Petal.Width,
                 virginica = as.integer(two$Species == "virginica")), "iris2.csv")
# Classification: one row per person aboard, the classes and the answer as
# text ("No" and "Yes" for survived).
titanic <- expand(as.data.frame(Titanic), "Freq")
write(data.frame(class = titanic$Class, sex = titanic$Sex, age = titanic$Age,
                 survived = titanic$Survived), "titanic.csv")

# Logistic regression: education as its level 0, 1, 2 (0-5, 6-11, 12 or more
# years); the matching strata are left out.
write(data.frame(education = as.integer(infert$education) - 1L, age = infert$age, parity = infert$parity,
                 induced = infert$induced, spontaneous = infert$spontaneous, case = infert$case), "infert.csv")
# Logistic regression: one row per case (1) and control (0), the age,
# alcohol and tobacco groups as their levels 1, 2, ... in increasing order.
cases <- data.frame(esoph[, c("agegp", "alcgp", "tobgp")], n = esoph$ncases, case = 1L)
controls <- data.frame(esoph[, c("agegp", "alcgp", "tobgp")], n = esoph$ncontrols, case = 0L)
people <- expand(rbind(cases, controls), "n")
write(data.frame(age_group = as.integer(people$agegp), alcohol_group = as.integer(people$alcgp),
                 tobacco_group = as.integer(people$tobgp), case = people$case), "esoph.csv")
# Logistic regression: one row per applicant, admitted 1 and rejected 0.
applicants <- expand(as.data.frame(UCBAdmissions), "Freq")
write(data.frame(department = applicants$Dept, female = as.integer(applicants$Gender == "Female"),
                 admitted = as.integer(applicants$Admit == "Admitted")), "admissions.csv")

# Time series.
write(data.frame(year = as.integer(time(lynx)), trappings = as.numeric(lynx)), "lynx.csv")
write(data.frame(year = as.integer(time(LakeHuron)), level = as.numeric(LakeHuron)), "lake_huron.csv")
write(data.frame(year = as.integer(floor(time(AirPassengers) + 1e-9)), month = as.integer(cycle(AirPassengers)),
                 passengers = as.numeric(AirPassengers)), "air_passengers.csv")
