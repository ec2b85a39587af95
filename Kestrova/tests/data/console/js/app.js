document.addEventListener("DOMContentLoaded", function () {
  document.getElementById("js").textContent = "carregado";
});
